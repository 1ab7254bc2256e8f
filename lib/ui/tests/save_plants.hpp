// What may stand at the name a window program's save is given, for the
// tests of the programs' own save roads: planted in a folder two users share
// (where the test may switch users, else the cases one user can make), the
// save run as the first user, what stands there checked afterwards.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "math/tests/process_scratch.hpp"
#include "math/tests/two_users.hpp"

namespace LTCX_Testing {

// A scratch folder two users share where the test may switch users (else
// one of the test's own), and the planting of files owned by either.
struct Shared_Save_Folder {
    std::filesystem::path dir;
    bool two = Can_Switch_Users();
    uid_t first = two ? Shared_Users::first : ::geteuid(), second = Shared_Users::second;

    explicit Shared_Save_Folder(const std::string& name) : dir(Scratch_Path(name)) {
        std::filesystem::remove_all(dir);
        if (two) Make_Shared_Folder(Process_Scratch(), dir, false);
        else std::filesystem::create_directories(dir);
    }
    void Own(const std::filesystem::path& p, uid_t user) const {
        if (two) { ASSERT_EQ(::lchown(p.c_str(), user, Shared_Users::lab), 0) << p; }
    }
    void Put(const std::filesystem::path& p, const char* text, std::filesystem::perms mode, uid_t user) const {
        { std::ofstream(p) << text; }
        std::filesystem::permissions(p, mode);
        Own(p, user);
    }
    static std::string Slurp(const std::filesystem::path& p) {
        std::ostringstream s;
        s << std::ifstream(p).rdbuf();
        return s.str();
    }
};

// One thing planted at a save's name: what the box says stands there
// (empty: the save writes it), and whether it needs a second real user.
struct Save_Plant {
    const char* name;
    bool needs_two;
    const char* told;
    std::function<void(const std::filesystem::path&)> plant;
};

// `save(at)` runs the program's save to `at` on a recording kit whose
// message boxes answer Yes and whose save dialog then has no other name
// (another name asked for is left), and returns the texts of the boxes
// shown. Each
// refused case must leave what stands there as it was, the box saying what
// it is; the user's own file must be written over without such a box.
inline void Check_Save_Refuses_What_Stands_At_Its_Name(const std::string& area, const std::string& extension,
                                                       const std::function<std::string(const std::filesystem::path&)>& save) {
    namespace fs = std::filesystem;
    const Shared_Save_Folder shared(area + "_save_plants");
    const fs::path& dir = shared.dir;
    const bool two = shared.two;
    const uid_t first = shared.first, second = shared.second;
    const auto own = [&](const fs::path& p, uid_t user) { shared.Own(p, user); };
    const auto put = [&](const fs::path& p, const char* text, fs::perms mode, uid_t user) { shared.Put(p, text, mode, user); };
    const auto slurp = &Shared_Save_Folder::Slurp;
    using P = fs::perms;
    const P rw = P::owner_read | P::owner_write, group_rw = rw | P::group_read | P::group_write;
    const fs::path secret = dir / ("private" + extension);
    put(secret, "second's secret\n", rw, second);
    using Case = Save_Plant;
    const std::vector<Case> cases = {
        {"pipe", false, "is a named pipe",
         [&](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0), own(p, second); }},
        {"folder", false, "is a folder", [&](const fs::path& p) { fs::create_directory(p), own(p, second); }},
        {"read_only", false, "is read-only", [&](const fs::path& p) { put(p, "first's job\n", P::owner_read, first); }},
        {"others_file", true, "is another user's file",
         [&](const fs::path& p) { put(p, "second's job\n", group_rw, second); }},
        {"link_to_private", true, "is a link to another user's file",
         [&](const fs::path& p) { fs::create_symlink(secret, p), own(p, first); }},
        {"own_file", false, "", [&](const fs::path& p) { put(p, "first's job\n", rw, first); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needs_two && !two) continue;  // ---- another user's file needs a second real user
        const fs::path at = dir / (std::string(c.name) + extension);
        c.plant(at);
        // As the first user: 0 when the boxes said what they should, 1 not.
        const auto run = [&] {
            const std::string boxes = save(at);
            const bool refused = boxes.find(": it is not written.") != std::string::npos;
            if (!*c.told) return refused ? 1 : 0;
            return refused && boxes.find(c.told) != std::string::npos ? 0 : 1;
        };
        EXPECT_EQ(two ? As_User(first, run) : run(), 0);
        EXPECT_EQ(slurp(secret), "second's secret\n");
        struct stat st {};
        ASSERT_EQ(::lstat(at.c_str(), &st), 0);
        const std::string name = c.name;
        if (name == "pipe") { EXPECT_TRUE(S_ISFIFO(st.st_mode)); }
        if (name == "folder") { EXPECT_TRUE(S_ISDIR(st.st_mode)); }
        if (name == "read_only") { EXPECT_EQ(slurp(at), "first's job\n"); }
        if (name == "others_file") { EXPECT_EQ(slurp(at), "second's job\n"); }
        if (name == "link_to_private") { EXPECT_TRUE(S_ISLNK(st.st_mode)); }
        if (name == "own_file") {
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_NE(slurp(at), "first's job\n");  // the save is there
            EXPECT_FALSE(slurp(at).empty());
        }
    }
    std::error_code ec;
    fs::permissions(dir / ("read_only" + extension), P::owner_all, ec);
    fs::remove_all(dir, ec);
}

}  // namespace LTCX_Testing
