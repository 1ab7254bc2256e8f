// A job folder shared with another user: what that user may leave at the
// names a run uses (the lock, the outputs, the .old copies) is never read,
// written through or waited on, and no file of either user is exposed.
#include "math/files.hpp"
#include "math/tests/process_scratch.hpp"
#include "math/tests/two_users.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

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

// A lock file that this user cannot read (another user's, left by a run
// that was killed under a private umask): it blocks while a run holds it,
// and once none does it is taken over. As two real users where the test
// may switch to them; else as one user with a lock file of mode 0.
TEST(JobLockShared, AnUnreadableLockBlocksOnlyWhileARunHoldsIt) {
    const bool two = LTCX_Testing::Can_Switch_Users();
    const fs::path dir = Folder("stale");
    if (two) LTCX_Testing::Make_Shared_Folder(LTCX_Testing::Process_Scratch(), dir, false);
    const fs::path job = dir / "job.kvc", lock = dir / "job.kvc.lock";
    Put(job, "control file\n", 0666);
    // The other run: holds a lock of mode 0600 (0 for one user) until told.
    int go[2], ready[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(ready), 0);
    const auto holder = [&] {
        const int fd = ::open(lock.c_str(), O_RDONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || (!two && ::fchmod(fd, 0) != 0)) return 3;
        char c = 'y';
        if (::write(ready[1], &c, 1) != 1 || ::read(go[0], &c, 1) != 1) return 4;
        return 0;  // killed, in effect: the file stays, the lock goes
    };
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) ::_exit(two ? As_User(Shared_Users::second, holder) : holder());
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    const auto try_lock = [&] {
        LTCX_Files::Job_Lock l(job);
        if (l.Held()) return 10;
        return l.Error().find("is being run by another program (its lock " + lock.string() + " is held)") !=
                       std::string::npos
                   ? 0
                   : 11;
    };
    EXPECT_EQ(two ? As_User(Shared_Users::first, try_lock) : Within_Seconds(10, try_lock), 0);
    ASSERT_EQ(::write(go[1], &c, 1), 1);
    int status = 0;
    ::waitpid(other, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(fs::exists(lock));
    EXPECT_EQ(Mode(lock), two ? 0600u : 0u);
    const auto take = [&] {
        LTCX_Files::Job_Lock l(job);
        return l.Held() && Mode(lock) == 0644 ? 0 : 12;
    };
    EXPECT_EQ(two ? As_User(Shared_Users::first, take) : Within_Seconds(10, take), 0)
        << (two ? "as two users" : "as one user");
    EXPECT_FALSE(fs::exists(lock));
    for (int fd : {go[0], go[1], ready[0], ready[1]}) ::close(fd);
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
