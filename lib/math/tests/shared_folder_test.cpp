// A job folder shared with another user: what that user may leave at the
// names a run uses (the lock, the outputs, the .old copies) is never read,
// written through or waited on, and no file of either user is exposed.
#include "math/files.hpp"
#include "math/tests/process_scratch.hpp"
#include "math/tests/two_users.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using LTCX_Testing::As_User;
using LTCX_Testing::Shared_Users;

namespace {

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void Put(const fs::path& p, const std::string& text, int mode = 0644) {
    { std::ofstream(p, std::ios::binary) << text; }
    ::chmod(p.c_str(), mode_t(mode));
}

struct stat Lstat(const fs::path& p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st;
}

unsigned Mode(const fs::path& p) { return Lstat(p).st_mode & 07777; }

// A folder of the test's own, emptied (a short name: a socket's path is
// short).
fs::path Folder(const std::string& name) {
    static int made = 0;
    const fs::path dir = LTCX_Testing::Scratch_Path("t" + std::to_string(++made) + "_" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// What may stand at a name: made at `p`.
enum class Planted { fifo, folder, link, dangling_link, socket };
const char* Name_Of(Planted k) {
    switch (k) {
        case Planted::fifo: return "a named pipe";
        case Planted::folder: return "a folder";
        case Planted::link: return "a link";
        case Planted::dangling_link: return "a link";
        case Planted::socket: return "a socket";
    }
    return "";
}
void Plant(Planted k, const fs::path& p, const fs::path& victim) {
    switch (k) {
        case Planted::fifo: ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0); break;
        case Planted::folder: fs::create_directory(p); break;
        case Planted::link: fs::create_symlink(victim, p); break;
        case Planted::dangling_link: fs::create_symlink(p.string() + ".nowhere", p); break;
        case Planted::socket: {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un a{};
            a.sun_family = AF_UNIX;
            ASSERT_LT(p.string().size(), sizeof a.sun_path);
            std::snprintf(a.sun_path, sizeof a.sun_path, "%s", p.c_str());
            ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
            ::close(fd);
            break;
        }
    }
}

// Runs `work` in a child with a time limit (a lock that waited on a pipe
// would hold the test for ever): its exit code, 128 + signal else.
int Within_Seconds(unsigned seconds, const std::function<int()>& work) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(seconds);
        ::_exit(work());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

// Anything but a plain file at the lock's name is refused at once, named
// with what it is and left as it was; nothing it names is touched.
TEST(JobLockShared, ANameThatIsNoPlainFileIsRefusedAtOnceNamingIt) {
    for (const Planted k : {Planted::fifo, Planted::folder, Planted::link, Planted::dangling_link, Planted::socket}) {
        const fs::path dir = Folder(std::to_string(int(k)));
        const fs::path job = dir / "job.kvc", lock = dir / "job.kvc.lock", victim = dir / "victim";
        Put(job, "control file\n");
        Put(victim, "the user's private file\n", 0600);
        Plant(k, lock, victim);
        const std::string want = "Cannot lock the job " + job.string() + ": " + lock.string() + " is " + Name_Of(k) +
                                 ", not a lock file: it is left as it is";
        EXPECT_EQ(Within_Seconds(10, [&] {
                      LTCX_Files::Job_Lock l(job);
                      return l.Held() ? 1 : l.Error() == want ? 0 : 2;
                  }),
                  0)
            << Name_Of(k);
        EXPECT_EQ(Slurp(victim), "the user's private file\n");
        EXPECT_TRUE(fs::exists(fs::symlink_status(lock))) << Name_Of(k);
    }
}

// The lock file holds nothing and is made readable by all whatever the
// umask, so a killed run of one user never stops another's; removed when
// released.
TEST(JobLockShared, TheLockFileIsReadableByAllWhateverTheUmask) {
    const fs::path dir = Folder("umask");
    const fs::path job = dir / "job.kvc", lock = dir / "job.kvc.lock";
    Put(job, "control file\n");
    const mode_t kept = ::umask(077);
    {
        LTCX_Files::Job_Lock l(job);
        ::umask(kept);
        ASSERT_TRUE(l.Held()) << l.Error();
        EXPECT_EQ(Mode(lock), 0644u);
        EXPECT_EQ(fs::file_size(lock), 0u);
    }
    EXPECT_FALSE(fs::exists(lock));
}

// Runs `work` in a PID namespace of its own with a /proc of its own (as
// `unshare --pid --fork --mount-proc` does), where the system's list of
// locks shows none of the processes outside: its exit code, or -2 where the
// machine makes no such namespace here (not root, or none allowed).
int In_Own_Pid_Namespace(const std::function<int()>& work) {
    if (::geteuid() != 0) return -2;
    const pid_t child = ::fork();
    if (child < 0) return -2;
    if (child == 0) {
        if (::unshare(CLONE_NEWPID | CLONE_NEWNS) != 0) ::_exit(125);
        const pid_t inner = ::fork();
        if (inner < 0) ::_exit(125);
        if (inner == 0) {
            // The mounts are the namespace's own and go with it.
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
                ::_exit(125);
            ::_exit(work());
        }
        int status = 0;
        ::waitpid(inner, &status, 0);
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return code == 125 ? -2 : code;
}

// How a lock file another user left can stand: held by a run of that
// user's or by none (killed), and looked at from this run's PID namespace
// or from one of its own, whose list of locks shows no holder outside.
// The lock itself is the only proof: one this user can open is taken when
// no run holds it and refuses the run while one does, wherever the holder
// runs; one this user cannot open refuses the run naming it and what to
// do, and is never removed (its holder may be invisible). As two real users
// where the test may switch to them; else as one user with a lock file of
// mode 0 (and no namespace).
TEST(JobLockShared, OnlyTheLockItselfProvesItFree) {
    const bool two = LTCX_Testing::Can_Switch_Users();
    const fs::path dir = Folder("stale");
    if (two) LTCX_Testing::Make_Shared_Folder(LTCX_Testing::Process_Scratch(), dir, false);
    const fs::path job = dir / "job.kvc", lock = dir / "job.kvc.lock";
    Put(job, "control file\n", 0666);
    const std::string held_text = "is being run by another program (its lock " + lock.string() + " is held)";
    const std::string unopened = "Cannot lock the job " + job.string() + ": " + lock.string() + " is a lock file of " +
                                 (two ? "user " + std::to_string(Shared_Users::second) + "'s" : std::string("this user's")) +
                                 " that this user cannot open (Permission denied), so whether a run of the job holds "
                                 "it cannot be told: this run is refused. Once no run of the job is going, remove it, "
                                 "or ask its owner to";
    struct Case { const char* what; unsigned mode; bool held, own_namespace; const std::string* says; };
    const Case cases[] = {
        {"readable, held", 0644, true, false, &held_text},
        {"readable, held, seen from another PID namespace", 0644, true, true, &held_text},
        {"readable, no run holds it", 0644, false, false, nullptr},
        {"private, held", 0600, true, false, &unopened},
        {"private, held, seen from another PID namespace", 0600, true, true, &unopened},
        {"private, no run holds it", 0600, false, false, &unopened},
    };
    for (const Case& c : cases) {
        if (!two && (c.own_namespace || c.mode == 0644)) continue;
        // The other run: makes the lock file and holds its lock until told
        // (or lets it go at once: killed, in effect).
        int go[2], ready[2];
        ASSERT_EQ(::pipe(go), 0);
        ASSERT_EQ(::pipe(ready), 0);
        const auto holder = [&] {
            const int fd = ::open(lock.c_str(), O_RDONLY | O_CREAT | O_EXCL, 0600);
            if (fd < 0 || ::fchmod(fd, two ? c.mode : 0) != 0 || (c.held && ::flock(fd, LOCK_EX) != 0)) return 3;
            char k = 'y';
            if (::write(ready[1], &k, 1) != 1 || ::read(go[0], &k, 1) != 1) return 4;
            return 0;
        };
        const pid_t other = ::fork();
        ASSERT_GE(other, 0);
        if (other == 0) ::_exit(two ? As_User(Shared_Users::second, holder) : holder());
        char k = 0;
        ASSERT_EQ(::read(ready[0], &k, 1), 1) << c.what;
        const auto try_lock = [&] {
            LTCX_Files::Job_Lock l(job);
            if (l.Held()) return c.says == nullptr && Mode(lock) == 0644 ? 0 : 10;
            return c.says != nullptr && l.Error().find(*c.says) != std::string::npos ? 0 : 11;
        };
        const auto as_first = [&] { return two ? As_User(Shared_Users::first, try_lock) : Within_Seconds(10, try_lock); };
        const int rc = c.own_namespace ? In_Own_Pid_Namespace(as_first) : as_first();
        if (rc == -2) {
            std::printf("(%s: no PID namespace of its own can be made here)\n", c.what);
        } else {
            EXPECT_EQ(rc, 0) << c.what;
        }
        ASSERT_EQ(::write(go[1], &k, 1), 1);
        int status = 0;
        ::waitpid(other, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what;
        // A lock file that refused the run is left as it was.
        if (c.says != nullptr) {
            EXPECT_TRUE(fs::exists(lock)) << c.what;
            EXPECT_EQ(Mode(lock), two ? c.mode : 0u) << c.what;
        } else {
            EXPECT_FALSE(fs::exists(lock)) << c.what;
        }
        fs::remove(lock);
        for (int fd : {go[0], go[1], ready[0], ready[1]}) ::close(fd);
    }
}

// The groups' bits of a replaced file where its group cannot be kept: no
// more than every user had.
TEST(OutputFileShared, ModeWithoutGroupGivesTheGroupNoMoreThanAnyone) {
    struct Case { unsigned before, after; };
    for (const Case c : {Case{0640, 0600}, Case{0660, 0600}, Case{0644, 0644}, Case{0664, 0644}, Case{0604, 0604},
                         Case{0666, 0666}, Case{0750, 0700}, Case{0755, 0755}, Case{0600, 0600}, Case{0400, 0400}})
        EXPECT_EQ(LTCX_Files::Mode_Without_Group(c.before), c.after) << std::oct << c.before;
}

// Modes in a folder of two users: a file of the user's own lends its mode
// (and its group where the user is in it); another user's file at the name
// lends nothing, so the umask's mode holds; a private group the user is
// not in is not handed to the folder's group. Two real users only.
TEST(OutputFileShared, TheModeComesOnlyFromTheUsersOwnFile) {
    if (!LTCX_Testing::Can_Switch_Users()) GTEST_SKIP() << "needs two real users (run as root to switch to them)";
    const fs::path dir = Folder("modes");
    LTCX_Testing::Make_Shared_Folder(LTCX_Testing::Process_Scratch(), dir, false);
    struct Case { const char* name; uid_t owner; gid_t group; unsigned before; unsigned umask; unsigned after; gid_t group_after; };
    const uid_t A = Shared_Users::first, B = Shared_Users::second;
    const gid_t lab = Shared_Users::lab, vault = Shared_Users::vault;
    for (const Case c : {Case{"own_private", A, lab, 0600, 022, 0600, lab}, Case{"own_group", A, lab, 0660, 077, 0660, lab},
                         Case{"others_open", B, lab, 0666, 077, 0600, lab}, Case{"others_private", B, lab, 0600, 002, 0664, lab},
                         Case{"own_in_vault", A, vault, 0640, 022, 0600, lab}, Case{"own_in_vault_read", A, vault, 0644, 022, 0644, lab}}) {
        const fs::path p = dir / c.name;
        Put(p, "before\n", int(c.before));
        ASSERT_EQ(::chown(p.c_str(), c.owner, c.group), 0);
        EXPECT_EQ(As_User(A,
                          [&] {
                              LTCX_Files::Output_File out(p);
                              out.Stream() << "after\n";
                              return out.Commit() ? 0 : 1;
                          },
                          c.umask),
                  0)
            << c.name;
        EXPECT_EQ(Slurp(p), "after\n") << c.name;
        EXPECT_EQ(Mode(p), c.after) << c.name;
        EXPECT_EQ(Lstat(p).st_uid, A) << c.name;
        EXPECT_EQ(Lstat(p).st_gid, c.group_after) << c.name;
    }
}

// The one rule of every .old: the user's own plain file is copied whole,
// with its mode, into a file of its own (a later write to either name leaves
// the other); a link or a pipe at the name is not kept (what a link names is
// never read), whatever stands at the old name is replaced and never
// followed, a folder there refuses.
TEST(KeepPrevious, KeepsThePlainFileWithoutReadingIt) {
    const fs::path dir = Folder("keep");
    const fs::path victim = dir / "victim";
    Put(victim, "the user's private file\n", 0600);
    struct Case { const char* what; std::function<void(const fs::path& target, const fs::path& old)> plant; bool ok, kept; };
    const auto file = [](const fs::path& t, const fs::path&) { Put(t, "earlier\n", 0640); };
    const Case cases[] = {
        {"nothing there", [](const fs::path&, const fs::path&) {}, true, false},
        {"a plain file", file, true, true},
        {"a link to the user's private file", [&](const fs::path& t, const fs::path&) { fs::create_symlink(victim, t); },
         true, false},
        {"a named pipe", [](const fs::path& t, const fs::path&) { ::mkfifo(t.c_str(), 0666); }, true, false},
        {"a folder", [](const fs::path& t, const fs::path&) { fs::create_directory(t); }, true, false},
        {"a file, a link at the old name",
         [&](const fs::path& t, const fs::path& o) { file(t, o), fs::create_symlink(victim, o); }, true, true},
        {"a file, a pipe at the old name",
         [&](const fs::path& t, const fs::path& o) { file(t, o), ::mkfifo(o.c_str(), 0666); }, true, true},
        {"a file, an older copy at the old name", [&](const fs::path& t, const fs::path& o) { file(t, o), Put(o, "older\n"); },
         true, true},
        {"a file, a folder at the old name",
         [&](const fs::path& t, const fs::path& o) { file(t, o), fs::create_directories(o / "inside"); }, false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        const fs::path target = dir / ("job" + std::to_string(n++) + ".kvc"), old = LTCX_Files::Backup_Name(target);
        c.plant(target, old);
        const struct stat before = Lstat(target);
        std::string error;
        const int rc = Within_Seconds(10, [&] { return LTCX_Files::Keep_Previous(target, error) ? 0 : 1; });
        EXPECT_EQ(rc, c.ok ? 0 : 1) << c.what;
        if (c.kept) {
            EXPECT_NE(Lstat(old).st_ino, before.st_ino) << c.what;
            EXPECT_EQ(Lstat(target).st_ino, before.st_ino) << c.what;
            EXPECT_EQ(Mode(old), 0640u) << c.what;
            EXPECT_EQ(Slurp(old), "earlier\n") << c.what;
            // A file of its own: writing the control file in place leaves it.
            Put(target, "written over in place\n", 0640);
            EXPECT_EQ(Slurp(old), "earlier\n") << c.what;
        } else if (c.ok) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(old))) << c.what;
        }
        EXPECT_EQ(Slurp(victim), "the user's private file\n") << c.what;
        EXPECT_EQ(Mode(victim), 0600u) << c.what;
    }
    // The refusal names both files and the reason.
    const fs::path target = dir / "job8.kvc";
    std::string error;
    EXPECT_FALSE(LTCX_Files::Keep_Previous(target, error));
    EXPECT_EQ(error, "Cannot keep " + target.string() + " as " + target.string() + ".old (Is a directory)");
    // No temporary is left behind.
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

// Another user's file at a name the first user's run replaces: kept by
// the same rule without one byte read (a second name where the system
// allows it, else moved aside), so it stays that user's, with that
// user's mode, and a sparse file of 10 GB is kept at once, taking no room.
// Two real users only.
TEST(KeepPrevious, AnotherUsersFileIsKeptWithoutReadingIt) {
    if (!LTCX_Testing::Can_Switch_Users()) GTEST_SKIP() << "needs two real users (run as root to switch to them)";
    const fs::path dir = Folder("others");
    LTCX_Testing::Make_Shared_Folder(LTCX_Testing::Process_Scratch(), dir, false);
    for (const unsigned mode : {0666u, 0644u, 0600u}) {
        const fs::path target = dir / ("b" + std::to_string(mode) + ".kvc");
        Put(target, "the second user's\n", int(mode));
        ASSERT_EQ(::chown(target.c_str(), Shared_Users::second, Shared_Users::lab), 0);
        const ino_t inode = Lstat(target).st_ino;
        EXPECT_EQ(As_User(Shared_Users::first,
                          [&] {
                              std::string error;
                              return LTCX_Files::Keep_Previous(target, error) ? 0 : 1;
                          }),
                  0)
            << std::oct << mode;
        const fs::path old = LTCX_Files::Backup_Name(target);
        EXPECT_EQ(Lstat(old).st_ino, inode) << std::oct << mode;
        EXPECT_EQ(Lstat(old).st_uid, Shared_Users::second) << std::oct << mode;
        EXPECT_EQ(Mode(old), mode) << std::oct << mode;
    }
    const fs::path sparse = dir / "sparse.dat";
    {
        const int fd = ::open(sparse.c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t(10) << 30), 0);
        ::close(fd);
    }
    ASSERT_EQ(::chown(sparse.c_str(), Shared_Users::second, Shared_Users::lab), 0);
    EXPECT_EQ(As_User(Shared_Users::first,
                      [&] {
                          std::string error;
                          return LTCX_Files::Keep_Previous(sparse, error) ? 0 : 1;
                      }),
              0);
    EXPECT_EQ(fs::file_size(LTCX_Files::Backup_Name(sparse)), std::uintmax_t(10) << 30);
    EXPECT_LT(Lstat(LTCX_Files::Backup_Name(sparse)).st_blocks, 64);
}

// Another user's file at a name the first user's run replaces, in a folder
// with the sticky bit: the first user can take back no name of that user's
// file there, so a second name is made at the old name itself or not at
// all, and what stood at the old name is the first user's own or refuses.
// No name is ever left behind. Two real users only.
TEST(KeepPrevious, LeavesNoNameBehindInAStickyFolder) {
    if (!LTCX_Testing::Can_Switch_Users()) GTEST_SKIP() << "needs two real users (run as root to switch to them)";
    const fs::path dir = Folder("sticky");
    LTCX_Testing::Make_Shared_Folder(LTCX_Testing::Process_Scratch(), dir, true);
    // The system lets a user name another's file twice only where that user
    // may read and write it, unless that protection is off.
    std::ifstream protection("/proc/sys/fs/protected_hardlinks");
    int protected_links = 1;
    protection >> protected_links;
    enum class At_Old { nothing, own_copy, others_file };
    struct Case { const char* name; unsigned mode; At_Old at_old; bool kept; };
    const Case cases[] = {
        {"open_free", 0666, At_Old::nothing, true},
        {"open_own_copy", 0666, At_Old::own_copy, true},
        {"open_others_old", 0666, At_Old::others_file, false},
        {"private_free", 0600, At_Old::nothing, protected_links == 0},
        {"private_own_copy", 0600, At_Old::own_copy, protected_links == 0},
    };
    for (const Case& c : cases) {
        const fs::path target = dir / (std::string(c.name) + ".kvc"), old = LTCX_Files::Backup_Name(target);
        Put(target, "the second user's\n", int(c.mode));
        ASSERT_EQ(::chown(target.c_str(), Shared_Users::second, Shared_Users::lab), 0);
        if (c.at_old != At_Old::nothing) {
            Put(old, "an older copy\n", 0640);
            const uid_t owner = c.at_old == At_Old::own_copy ? Shared_Users::first : Shared_Users::second;
            ASSERT_EQ(::chown(old.c_str(), owner, Shared_Users::lab), 0);
        }
        const ino_t inode = Lstat(target).st_ino;
        std::string error;
        const int rc = As_User(Shared_Users::first, [&] { return LTCX_Files::Keep_Previous(target, error) ? 0 : 1; });
        EXPECT_EQ(rc, c.kept ? 0 : 1) << c.name;
        EXPECT_EQ(Lstat(target).st_ino, inode) << c.name;
        EXPECT_EQ(Slurp(target), "the second user's\n") << c.name;
        if (c.kept) {
            EXPECT_EQ(Lstat(old).st_ino, inode) << c.name;
        } else if (c.at_old != At_Old::nothing) {
            EXPECT_EQ(Slurp(old), "an older copy\n") << c.name;
        } else {
            EXPECT_FALSE(fs::exists(fs::symlink_status(old))) << c.name;
        }
    }
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path() << " was left behind";
}

// A name with more than one link names a file that may be another's (a
// hard link made in a shared folder to the user's results, or, where the
// system allows it, to a private file): no road writes into it, copies it
// or lends its mode. A log added to and a file replaced become files of
// their own at the name; the file the other name holds stays as it was.
TEST(FilesShared, ANameWithAnotherLinkIsAnotherFile) {
    const fs::path dir = Folder("hardlinks");
    const fs::path results = dir / "results.dat";
    const std::string kept_text = "the user's results\n";
    struct Case { const char* road; std::function<bool(const fs::path& at)> run; std::string after; };
    const Case cases[] = {
        {"Append_To_File",
         [](const fs::path& at) {
             std::string error;
             return LTCX_Files::Append_To_File(at, "a log line\n", error);
         },
         "a log line\n"},
        {"Output_File",
         [](const fs::path& at) {
             LTCX_Files::Output_File out(at);
             out.Stream() << "a new listing\n";
             return out.Commit();
         },
         "a new listing\n"},
        {"Keep_Previous",
         [](const fs::path& at) {
             std::string error;
             return LTCX_Files::Keep_Previous(at, error) && !fs::exists(fs::symlink_status(LTCX_Files::Backup_Name(at)));
         },
         kept_text},
        {"Copy_Own_File",
         [](const fs::path& at) {
             std::ostringstream copy;
             std::string why;
             return !LTCX_Files::Copy_Own_File(at, copy, why) && copy.str().empty() &&
                    why == "a file with another name too (a hard link)";
         },
         kept_text},
    };
    const mode_t umask_was = ::umask(022);
    for (const Case& c : cases) {
        Put(results, kept_text, 0660);
        const fs::path name = dir / (std::string(c.road) + ".log");
        ASSERT_EQ(::link(results.c_str(), name.c_str()), 0);
        EXPECT_TRUE(c.run(name)) << c.road;
        EXPECT_EQ(Slurp(results), kept_text) << c.road;
        EXPECT_EQ(Mode(results), 0660u) << c.road;
        EXPECT_EQ(Slurp(name), c.after) << c.road;
        // Replaced: a file of its own, with the umask's mode (none lent).
        if (c.after != kept_text) {
            EXPECT_EQ(Lstat(name).st_nlink, 1u) << c.road;
            EXPECT_EQ(Mode(name), 0644u) << c.road;
        }
        fs::remove(name);
        fs::remove(results);
    }
    ::umask(umask_was);
}

namespace {

// The bytes of an access ACL as the system keeps it: version 2, then
// (tag, permission, id) for each entry.
std::string Acl_Bytes(std::initializer_list<std::array<unsigned, 3>> entries) {
    std::string bytes;
    const auto put = [&](unsigned v, int n) {
        for (int i = 0; i < n; ++i) bytes += char((v >> (8 * i)) & 0xff);
    };
    put(2, 4);
    for (const auto& e : entries) put(e[0], 2), put(e[1], 2), put(e[2], 4);
    return bytes;
}
constexpr unsigned User_Obj = 0x01, Named_User = 0x02, Group_Obj = 0x04, Mask = 0x10, Other = 0x20, None = 0xffffffff;

std::string Attribute(const fs::path& p, const char* name) {
    char value[512];
    const ssize_t n = ::lgetxattr(p.c_str(), name, value, sizeof value);
    return n < 0 ? std::string() : std::string(value, std::size_t(n));
}

}  // namespace

// A user shuts a colleague out of her outputs with an ACL in a folder whose
// default ACL lets the colleague read: the file that replaces one (and the
// .old kept of it) keeps the ACL, as it keeps the mode, and a file that had
// none gets none from the folder's default; a file going to another group
// gives that group no more than every user had. With two real users the
// colleague's reads are tried; as one user the ACLs are compared.
TEST(OutputFileShared, TheAccessAclOfTheUsersOwnFileIsKept) {
    const bool two = LTCX_Testing::Can_Switch_Users();
    const fs::path dir = Folder("acl");
    if (two) LTCX_Testing::Make_Shared_Folder(LTCX_Testing::Process_Scratch(), dir, false);
    const uid_t colleague = Shared_Users::second;
    const std::string folder_default = Acl_Bytes({{User_Obj, 7, None}, {Named_User, 4, colleague}, {Group_Obj, 7, None},
                                                  {Mask, 7, None}, {Other, 0, None}});
    if (::setxattr(dir.c_str(), "system.posix_acl_default", folder_default.data(), folder_default.size(), 0) != 0)
        GTEST_SKIP() << "the file system of the scratch folder keeps no ACLs";
    const std::string shut_out = Acl_Bytes({{User_Obj, 6, None}, {Named_User, 0, colleague}, {Group_Obj, 4, None},
                                            {Mask, 4, None}, {Other, 0, None}});
    const std::string shut_out_no_group = Acl_Bytes({{User_Obj, 6, None}, {Named_User, 0, colleague},
                                                     {Group_Obj, 0, None}, {Mask, 4, None}, {Other, 0, None}});
    struct Case { const char* name; unsigned mode; bool acl; gid_t group; std::string after; bool keep_previous; };
    const Case cases[] = {
        {"shut_out.sum", 0640, true, Shared_Users::lab, shut_out, false},
        {"shut_out.kvc", 0640, true, Shared_Users::lab, shut_out, true},
        {"no_acl.out", 0600, false, Shared_Users::lab, "", false},
        {"vault.sum", 0640, true, Shared_Users::vault, shut_out_no_group, false},
    };
    for (const Case& c : cases) {
        if (!two && c.group == Shared_Users::vault) continue;
        const fs::path p = dir / c.name;
        Put(p, "the earlier file\n", int(c.mode));
        if (two) {
            ASSERT_EQ(::chown(p.c_str(), Shared_Users::first, c.group), 0);
        }
        if (c.acl) {
            ASSERT_EQ(::setxattr(p.c_str(), "system.posix_acl_access", shut_out.data(), shut_out.size(), 0), 0);
        } else {
            ::removexattr(p.c_str(), "system.posix_acl_access");
        }
        const auto replace = [&] {
            if (c.keep_previous) {
                std::string error;
                if (!LTCX_Files::Keep_Previous(p, error)) return 1;
            }
            LTCX_Files::Output_File out(p);
            out.Stream() << "the new file\n";
            return out.Commit() ? 0 : 2;
        };
        EXPECT_EQ(two ? As_User(Shared_Users::first, replace) : replace(), 0) << c.name;
        std::vector<fs::path> written{p};
        if (c.keep_previous) written.push_back(LTCX_Files::Backup_Name(p));
        for (const fs::path& w : written) {
            EXPECT_EQ(Attribute(w, "system.posix_acl_access"), c.after) << w;
            if (!two) continue;
            const int read_by_colleague = As_User(colleague, [&] {
                const int fd = ::open(w.c_str(), O_RDONLY);
                return fd >= 0 ? 1 : errno == EACCES ? 0 : 2;
            });
            EXPECT_EQ(read_by_colleague, 0) << w << " is read by the colleague";
        }
    }
}

// A sparse control file (a little text, then a hole to 2 GiB) is kept with
// its holes, at once and taking no room; under a file-size limit below its
// size the copy is refused with the system's reason before anything is
// written (the limit would end the process), and nothing is left behind.
TEST(KeepPrevious, ASparseFileIsKeptWithItsHoles) {
    const fs::path dir = Folder("sparse_own");
    const fs::path target = dir / "job.kvc", old = LTCX_Files::Backup_Name(target);
    const off_t size = off_t(2) << 30, middle = off_t(1) << 30;
    {
        const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0640);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "head\n", 5, 0), 5);
        ASSERT_EQ(::pwrite(fd, "middle\n", 7, middle), 7);
        ASSERT_EQ(::ftruncate(fd, size), 0);
        ::close(fd);
    }
    std::string error;
    ASSERT_TRUE(LTCX_Files::Keep_Previous(target, error)) << error;
    EXPECT_EQ(fs::file_size(old), std::uintmax_t(size));
    EXPECT_LT(Lstat(old).st_blocks, 256) << "the copy is dense";
    EXPECT_EQ(Mode(old), 0640u);
    {
        char head[5] = {}, mid[7] = {}, zero = 1;
        const int fd = ::open(old.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::pread(fd, head, 5, 0), 5);
        EXPECT_EQ(::pread(fd, mid, 7, middle), 7);
        EXPECT_EQ(::pread(fd, &zero, 1, size - 1), 1);
        ::close(fd);
        EXPECT_EQ(std::string(head, 5), "head\n");
        EXPECT_EQ(std::string(mid, 7), "middle\n");
        EXPECT_EQ(zero, 0);
    }
    // Under a limit of 4 MB: a file of 2 GiB cannot be kept, a sparse one of
    // 3 MB can; the process goes on either way.
    Put(old, "an older copy\n");
    const fs::path small = dir / "small.kvc";
    {
        const int fd = ::open(small.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "small\n", 6, 0), 6);
        ASSERT_EQ(::ftruncate(fd, 3 << 20), 0);
        ::close(fd);
    }
    const int rc = Within_Seconds(20, [&] {
        struct rlimit limit {4 << 20, 4 << 20};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
        std::string why;
        if (LTCX_Files::Keep_Previous(target, why)) return 4;
        if (why != "Cannot keep " + target.string() + " as " + old.string() + " (File too large)") return 5;
        return LTCX_Files::Keep_Previous(small, why) ? 0 : 6;
    });
    EXPECT_EQ(rc, 0) << "128 + " << SIGXFSZ << ": ended by the file-size limit";
    EXPECT_EQ(Slurp(old), "an older copy\n");
    EXPECT_EQ(fs::file_size(LTCX_Files::Backup_Name(small)), std::uintmax_t(3) << 20);
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path() << " was left behind";
}

// A copy never waits on a pipe nor copies a device.
TEST(CopySafely, RefusesAnythingButAPlainFileAtOnce) {
    const fs::path dir = Folder("copy");
    const fs::path fifo = dir / "pipe", to = dir / "to";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    Put(to, "kept\n");
    std::string error;
    EXPECT_EQ(Within_Seconds(10, [&] { return LTCX_Files::Copy_Safely(fifo, to, error) ? 1 : 0; }), 0);
    EXPECT_FALSE(LTCX_Files::Copy_Safely(fifo, to, error));
    EXPECT_EQ(error, "Cannot read " + fifo.string() + " (a named pipe)");
    EXPECT_EQ(Slurp(to), "kept\n");
}

// A file a run goes on from (an appended record) is read only when it is
// the user's own: a pipe, a folder or a link of another user's there is
// not read (and a pipe not waited on).
TEST(CopyOwnFile, ReadsOnlyTheUsersOwnPlainFile) {
    const fs::path dir = Folder("own");
    const fs::path mine = dir / "mine", fifo = dir / "pipe", link = dir / "link";
    Put(mine, "earlier record\n", 0600);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    fs::create_symlink(mine, link);
    std::ostringstream out;
    std::string why;
    EXPECT_TRUE(LTCX_Files::Copy_Own_File(mine, out, why)) << why;
    EXPECT_EQ(out.str(), "earlier record\n");
    EXPECT_EQ(Within_Seconds(10, [&] {
                  std::ostringstream o;
                  std::string w;
                  return !LTCX_Files::Copy_Own_File(fifo, o, w) && w == "a named pipe" && o.str().empty() ? 0 : 1;
              }),
              0);
    // The user's own link to the user's own file is gone through.
    std::ostringstream through;
    EXPECT_TRUE(LTCX_Files::Copy_Own_File(link, through, why)) << why;
    EXPECT_EQ(through.str(), "earlier record\n");
    std::ostringstream none;
    EXPECT_FALSE(LTCX_Files::Copy_Own_File(dir / "missing", none, why));
    EXPECT_EQ(why, "");
    if (!LTCX_Testing::Can_Switch_Users()) return;
    // Two real users: the second's link to the first's file, and the
    // second's own file, are not read by the first.
    LTCX_Testing::Make_Shared_Folder(LTCX_Testing::Process_Scratch(), dir, false);
    ::chown(mine.c_str(), Shared_Users::first, Shared_Users::lab);
    const fs::path planted = dir / "planted", others = dir / "others";
    fs::create_symlink(mine, planted);
    ::lchown(planted.c_str(), Shared_Users::second, Shared_Users::lab);
    Put(others, "the second user's\n", 0666);
    ::chown(others.c_str(), Shared_Users::second, Shared_Users::lab);
    EXPECT_EQ(As_User(Shared_Users::first,
                      [&] {
                          std::ostringstream o1, o2;
                          std::string w1, w2;
                          const bool read1 = LTCX_Files::Copy_Own_File(planted, o1, w1);
                          const bool read2 = LTCX_Files::Copy_Own_File(others, o2, w2);
                          return !read1 && w1 == "a link of another user's" && !read2 && w2 == "another user's file" ? 0 : 1;
                      }),
              0);
}

// A settings or dimension file, as a program finds it before it reads it:
// anything but a plain text file of a settings file's size is refused
// (never waited on, nor read without end); one of a folder shared with
// others that anyone but its owner can have written is passed over (its
// mode or ACL, a second name, a folder above it that others may write
// without the sticky bit); the user's own, in folders only the user or the
// system may change, is read. Another user's file only where the test may
// make one (as root).
TEST(SettingsFiles, OnlyAFileNoOneElseCanHaveWrittenIsRead) {
    using LTCX_Files::Settings_Verdict;
    const bool root = LTCX_Testing::Can_Switch_Users();
    struct Case {
        const char* what;
        std::function<void(const fs::path& dir, const fs::path& file)> make;
        Settings_Verdict verdict;
        std::string why;
        bool as_root = false;
    };
    const auto text = [](const fs::path&, const fs::path& f) { Put(f, "MaxPOINT = 1000 !\n", 0644); };
    const std::string named_user_writes =
        std::string("\x02\x00\x00\x00", 4) + std::string("\x01\x00\x06\x00\xff\xff\xff\xff", 8) +
        std::string("\x02\x00\x06\x00\x4a\xee\x00\x00", 8) /* user 61002 rw- */ +
        std::string("\x04\x00\x04\x00\xff\xff\xff\xff", 8) + std::string("\x10\x00\x06\x00\xff\xff\xff\xff", 8) +
        std::string("\x20\x00\x04\x00\xff\xff\xff\xff", 8);
    const Case cases[] = {
        {"nothing there", [](const fs::path&, const fs::path&) {}, Settings_Verdict::absent, ""},
        {"the user's own", text, Settings_Verdict::read, ""},
        {"a folder", [](const fs::path&, const fs::path& f) { fs::create_directory(f); }, Settings_Verdict::refused,
         "a folder, not a plain text file"},
        {"a named pipe", [](const fs::path&, const fs::path& f) { ::mkfifo(f.c_str(), 0644); }, Settings_Verdict::refused,
         "a named pipe, not a plain text file"},
        {"a link to /dev/zero", [](const fs::path&, const fs::path& f) { fs::create_symlink("/dev/zero", f); },
         Settings_Verdict::refused, "a link to a device, not a plain text file"},
        {"a sparse file of 2 GiB",
         [&](const fs::path& d, const fs::path& f) {
             text(d, f);
             fs::resize_file(f, std::uintmax_t(2) << 30);
         },
         Settings_Verdict::refused, "2147483648 bytes long, more than such a file ever holds (1048576)"},
        {"writable by everyone",
         [&](const fs::path& d, const fs::path& f) {
             text(d, f);
             ::chmod(f.c_str(), 0666);
         },
         Settings_Verdict::passed_over, "writable by everyone (mode 0666)"},
        {"a second name", [&](const fs::path& d, const fs::path& f) { text(d, d / "other"), fs::create_hard_link(d / "other", f); },
         Settings_Verdict::passed_over, "a file with another name too (a hard link)"},
        {"in a folder everyone may write",
         [&](const fs::path& d, const fs::path& f) {
             text(d, f);
             ::chmod(d.c_str(), 0777);
         },
         Settings_Verdict::passed_over, "in %s, a folder everyone may write (mode 0777)"},
        {"in a folder everyone may write, with the sticky bit",
         [&](const fs::path& d, const fs::path& f) {
             text(d, f);
             ::chmod(d.c_str(), 01777);
         },
         Settings_Verdict::read, ""},
        {"writable by a user its ACL names",
         [&](const fs::path& d, const fs::path& f) {
             text(d, f);
             ::setxattr(f.c_str(), "system.posix_acl_access", named_user_writes.data(), named_user_writes.size(), 0);
         },
         Settings_Verdict::passed_over, "writable by a user its ACL names (mode 0664)"},
        {"another user's", [&](const fs::path& d, const fs::path& f) { text(d, f), ::chown(f.c_str(), 61002, 61002); },
         Settings_Verdict::passed_over, "another user's file", true},
        {"writable by a group of others",
         [&](const fs::path& d, const fs::path& f) {
             text(d, f);
             ::chown(f.c_str(), 0, Shared_Users::lab);
             ::chmod(f.c_str(), 0664);
         },
         Settings_Verdict::passed_over, "writable by its group (mode 0664)", true},
        {"in a folder of another user's",
         [&](const fs::path& d, const fs::path& f) { text(d, f), ::chown(d.c_str(), 61002, 61002); },
         Settings_Verdict::passed_over, "in %s, a folder its owner, user 61002, may write (mode 0755)", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        if (c.as_root && !root) continue;
        const fs::path dir = Folder("settings" + std::to_string(n++)), file = dir / "tkr.set";
        ::chmod(dir.c_str(), 0755);
        c.make(dir, file);
        std::string why = c.why;
        if (const std::size_t at = why.find("%s"); at != std::string::npos) why.replace(at, 2, dir.string());
        // Nothing is opened to tell (a pipe would hold the program).
        const LTCX_Files::Settings_Check shared = LTCX_Files::Check_Settings_File(file, true);
        EXPECT_EQ(int(shared.verdict), int(c.verdict)) << c.what;
        EXPECT_EQ(shared.why, why) << c.what;
        if (c.verdict == Settings_Verdict::refused) {
            EXPECT_EQ(shared.message, "The settings file " + file.string() + " is " + why + ": it is refused") << c.what;
        } else if (c.verdict == Settings_Verdict::passed_over) {
            EXPECT_EQ(shared.message.find("The settings file " + file.string() + " is " + why + ": it is passed over"), 0u)
                << c.what;
        }
        // The same file of a folder the user chose (not shared): only what
        // stands there counts.
        const LTCX_Files::Settings_Check chosen = LTCX_Files::Check_Settings_File(file, false);
        EXPECT_EQ(int(chosen.verdict), int(c.verdict == Settings_Verdict::passed_over ? Settings_Verdict::read : c.verdict))
            << c.what;
        // What is read is the text of the file, never more than a settings file holds.
        const LTCX_Files::Settings_Check read = LTCX_Files::Read_Settings_File(file, true);
        EXPECT_EQ(read.text, c.verdict == Settings_Verdict::read ? "MaxPOINT = 1000 !\n" : "") << c.what;
        ::chmod(dir.c_str(), 0755);
    }
}
