// Two users of one folder, for the tests of what another user may leave at
// the names a run uses. Where the test runs as root it runs the work of each
// user in a child process of that user's own (a real user id and group of
// the system's, no account needed); elsewhere it tests what one user can
// (planted links, pipes, files of other modes) and says so.
#pragma once

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace LTCX_Testing {

// The two users and their groups: both are in "lab"; "vault" is a group
// neither is in.
struct Shared_Users {
    static constexpr uid_t first = 61001, second = 61002;
    static constexpr gid_t lab = 61010, vault = 61011;
};

inline bool Can_Switch_Users() { return ::geteuid() == 0; }

// Runs `work` in a child process as `user` (in group `lab` and its own),
// under `umask`, with a time limit: the child's exit code, 128 + the signal
// that ended it (SIGALRM when it outlived the limit), -1 when no child
// could be made. `work` returns the child's exit code.
inline int As_User(uid_t user, const std::function<int()>& work, mode_t umask = 022, unsigned seconds = 20) {
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        ::alarm(seconds);
        const gid_t groups[] = {Shared_Users::lab};
        if (::setgroups(1, groups) != 0 || ::setgid(Shared_Users::lab) != 0 || ::setuid(user) != 0) ::_exit(126);
        ::umask(umask);
        ::_exit(work());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A folder both users may write (setgid in group lab, with or without the
// sticky bit), the folders between `top` (the test's scratch folder) and
// it opened for them to pass.
inline void Make_Shared_Folder(const std::filesystem::path& top, const std::filesystem::path& folder, bool sticky) {
    std::filesystem::create_directories(folder);
    for (std::filesystem::path up = folder.parent_path();; up = up.parent_path()) {
        struct stat st {};
        if (::stat(up.c_str(), &st) == 0) ::chmod(up.c_str(), (st.st_mode & 07777) | 0711);
        if (up == top || up == up.root_path() || up.empty()) break;
    }
    if (::chown(folder.c_str(), 0, Shared_Users::lab) != 0) return;
    ::chmod(folder.c_str(), 02770 | (sticky ? 01000 : 0));
}

}  // namespace LTCX_Testing
