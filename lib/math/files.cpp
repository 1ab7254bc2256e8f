#include "math/files.hpp"
#include "math/files_not_own.hpp"
#include "math/job_files.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "math/string_utilities.hpp"

namespace LTCX_Files {

namespace {

// fsync of an open descriptor; a file system without the operation is no failure.
bool Flush_Descriptor(int fd) {
    if (::fsync(fd) == 0) return true;
    return errno == EINVAL || errno == ENOTSUP || errno == EROFS;
}

std::string Reason_Of(int error) { return error == 0 ? std::string() : std::generic_category().message(error); }

// " (the system's reason)", or nothing when the system gave none.
std::string Reason_Text(int error) { return error == 0 ? std::string() : " (" + Reason_Of(error) + ")"; }

// "<whole path> (<reason>)".
std::string Path_And_Reason_Of(const std::filesystem::path& file, int error) {
    return Whole_Path(file.string()) + Reason_Text(error);
}

// Why writing to a file fails now, or 0: a stream that failed keeps no
// errno, so a full disk or an I/O error is found again by writing on at the
// file's end (at most 1 MiB; the file is a temporary one that goes).
int Write_Failure(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    static constexpr char zeros[65536] = {};
    int why = 0;
    for (int i = 0; i < 16 && why == 0; ++i)
        if (::write(fd, zeros, sizeof zeros) < 0) why = errno;
    ::close(fd);
    return why;
}

// The largest size the process may give a file (its file-size limit), or -1
// for none: a write past it would end the process (SIGXFSZ).
std::int64_t File_Size_Limit() {
    struct rlimit r {};
    if (::getrlimit(RLIMIT_FSIZE, &r) != 0 || r.rlim_cur == RLIM_INFINITY || r.rlim_cur > rlim_t(INT64_MAX)) return -1;
    return std::int64_t(r.rlim_cur);
}

// Copies the bytes from..to of `from` to the same place of `to`; the
// system's reason, or 0.
int Copy_Range(int from, int to, off_t begin, off_t end) {
    static constexpr std::size_t chunk = 1 << 16;
    std::unique_ptr<char[]> buffer;
    for (off_t at = begin; at < end;) {
        const std::size_t want = std::size_t(std::min<off_t>(end - at, off_t(1) << 30));
#ifdef __linux__
        if (!buffer) {
            loff_t in = at, out = at;
            const ssize_t n = ::copy_file_range(from, &in, to, &out, want, 0);
            if (n > 0) {
                at += n;
                continue;
            }
            if (n == 0) return 0;  // the file ended early (cut meanwhile)
            if (errno == EINTR) continue;
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP && errno != EBADF)
                return errno;
            // Not between these files here: copied by hand.
        }
#endif
        if (!buffer) buffer.reset(new char[chunk]);
        const ssize_t n = ::pread(from, buffer.get(), std::min(want, chunk), at);
        if (n == 0) return 0;
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::pwrite(to, buffer.get() + done, std::size_t(n - done), at + done);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return w < 0 ? errno : EIO;
            done += w;
        }
        at += n;
    }
    return 0;
}

// Copies the whole of the open file `from` into the empty file `to` as it
// stands: its data, and its holes left as holes, so that the copy of a
// sparse file takes no more room than the file. A file larger than the
// process may write is refused at once (EFBIG), before the limit would end
// the process. The system's reason, or 0.
int Copy_Keeping_Holes(int from, int to) {
    struct stat st {};
    if (::fstat(from, &st) != 0) return errno;
    const off_t size = st.st_size;
    if (const std::int64_t limit = File_Size_Limit(); limit >= 0 && std::int64_t(size) > limit) return EFBIG;
    for (off_t at = 0; at < size;) {
        off_t data = ::lseek(from, at, SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO) break;  // a hole to the end
            data = at;                  // the system cannot tell: all of it is data
        }
        if (data >= size) break;
        off_t hole = ::lseek(from, data, SEEK_HOLE);
        if (hole < 0 || hole > size) hole = size;
        if (const int why = Copy_Range(from, to, data, hole); why != 0) return why;
        at = hole;
    }
    // The holes at the end, and the size.
    return ::ftruncate(to, size) == 0 ? 0 : errno;
}

}  // namespace

bool Disk_Calls::Flush_File(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = Flush_Descriptor(fd);
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return ok;
}

void Disk_Calls::Rename(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& ec) {
    std::filesystem::rename(from, to, ec);
}

void Disk_Calls::Flush_Folder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    Flush_Descriptor(fd);
    ::close(fd);
}

Disk_Calls& System_Disk() {
    static Disk_Calls system;  // no state: the calls of the system
    return system;
}

std::filesystem::path To_Path(std::string_view name) {
    std::string s(name);
    if constexpr (std::filesystem::path::preferred_separator == '/') {
        if (s.find('\\') == std::string::npos) return std::filesystem::path(s);
        // Here a backslash is a character of a name (back\slash.kvc), and
        // a separator only in a path written on Windows: it separates where
        // the name taken literally names nothing and the folders it would
        // separate are there.
        const std::filesystem::path literal(s);
        std::string converted = s;
        for (char& c : converted)
            if (c == '\\') c = '/';
        const std::filesystem::path other(converted);
        std::error_code ec;
        if (std::filesystem::exists(std::filesystem::symlink_status(literal, ec))) return literal;
        if (std::filesystem::exists(other, ec)) return other;
        const std::filesystem::path folder = other.parent_path();
        if (!folder.empty() && folder != literal.parent_path() && std::filesystem::is_directory(folder, ec)) return other;
        return literal;
    }
    return std::filesystem::path(s);
}

std::string File_Name_Here(std::string_view name) { return To_Path(name).filename().string(); }

std::string Whole_Path(std::string_view name) {
    std::error_code ec;
    const std::filesystem::path whole = std::filesystem::absolute(To_Path(name), ec);
    return ec ? std::string(name) : whole.lexically_normal().string();
}

std::string Job_File_Named(std::string_view given, std::string_view extension) {
    const std::string name(given);
    const std::string with = name + std::string(extension);
    const auto is_file = [](const std::string& n) {
        std::error_code ec;
        return std::filesystem::is_regular_file(To_Path(n), ec);
    };
    if (name.empty()) return name;
    if (LTCX_String_Utilities::File_Extension(name).empty() || (!is_file(name) && is_file(with))) return with;
    return name;
}

std::string Beside_Job(std::string_view job_file, std::string_view name) {
    const std::filesystem::path file = To_Path(name);
    if (name.find_first_not_of(" \t") == std::string_view::npos || file.is_absolute()) return std::string(name);
    const std::filesystem::path folder = To_Path(job_file).parent_path();
    if (folder.empty()) return std::string(name);
    // Whether a backslash of the name separates is seen from the job's folder.
    if (name.find('\\') != std::string_view::npos) return To_Path(folder.string() + "/" + std::string(name)).string();
    return (folder / file).string();
}

std::string As_Named_In_Job(std::string_view job_file, std::string_view path) {
    std::string folder = To_Path(job_file).parent_path().string();
    if (folder.empty()) return std::string(path);
    if (folder.back() != '/') folder += '/';
    const std::string full = To_Path(path).string();
    if (full.size() > folder.size() && full.compare(0, folder.size(), folder) == 0) return full.substr(folder.size());
    return std::string(path);
}

std::string Named_From(std::string_view naming_file, std::string_view path) {
    if (path.find_first_not_of(" \t") == std::string_view::npos) return std::string(path);
    const std::filesystem::path file = To_Path(path);
    std::filesystem::path folder = To_Path(naming_file).parent_path();
    if (folder.empty()) folder = ".";
    std::error_code ec;
    const std::filesystem::path whole = std::filesystem::absolute(file, ec);
    if (ec) return std::string(path);
    const std::filesystem::path base = std::filesystem::absolute(folder, ec);
    if (ec) return whole.string();
    // Compared without "." and "..", which both names share where they share a start.
    const std::filesystem::path below = whole.lexically_normal().lexically_relative(base.lexically_normal());
    if (below.empty() || *below.begin() == "..") return whole.string();
    return below.string();
}

namespace {
std::atomic<unsigned> temp_counter{0};

// The longest name of a file in the folder (255 bytes where the system
// cannot say).
std::size_t Name_Limit(const std::filesystem::path& folder) {
    const long n = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    return n > 0 ? std::size_t(n) : 255;
}
}  // namespace

std::filesystem::path Suffixed_Name(const std::filesystem::path& target, std::string_view suffix) {
    std::filesystem::path temp = target;
    temp += std::string(suffix);
    const std::string name = target.filename().string();
    const std::size_t limit = Name_Limit(target.parent_path());
    if (name.size() + suffix.size() <= limit || suffix.size() >= limit) return temp;
    // A name that fits with no room for the suffix: the suffixed one keeps
    // the name's first characters (whole ones), so that it fits too.
    std::size_t keep = limit - suffix.size();
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    return target.parent_path() / (name.substr(0, keep) + std::string(suffix));
}

bool Name_Fits(const std::filesystem::path& file) {
    return file.filename().string().size() <= Name_Limit(file.parent_path());
}

std::filesystem::path Backup_Name(const std::filesystem::path& target) {
    std::filesystem::path old = target;
    old += ".old";
    return old;
}

Outside_Write Before_Writing_Outside(std::string_view job_file, std::string_view file) {
    Outside_Write w;
    std::error_code ec;
    // Both as the system finds them: ".." and links of the folders resolved.
    std::filesystem::path folder = To_Path(job_file).parent_path();
    if (folder.empty()) folder = ".";
    const std::filesystem::path base = std::filesystem::weakly_canonical(folder, ec);
    if (ec) return w;
    const std::filesystem::path target = To_Path(file);
    const std::filesystem::path where = std::filesystem::weakly_canonical(target.parent_path().empty() ? "." : target.parent_path(), ec);
    if (ec) return w;
    const std::filesystem::path below = where.lexically_relative(base);
    if (!below.empty() && *below.begin() != "..") return w;
    const std::string whole = Whole_Path(std::string(file));
    w.note = " => A file outside the folder of " + std::string(job_file) + " is written: " + whole;
    // Only a file of its own is kept (a link is replaced, never followed; a
    // folder refuses the write, which says why).
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(target, ec))) return w;
    const std::filesystem::path old = Backup_Name(target);
    w.kept = Keep_Previous(target, w.error, old);
    if (w.kept) w.note += " (it replaces the file there, kept as " + Whole_Path(old.string()) + ")";
    return w;
}

namespace {

// What stands at a name, for a message ("a folder").
std::string Kind_Of(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISLNK(mode)) return "a link";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a plain file";
}

// The owner of a file as a message names it: "user bob" (its number where
// the system has no name for it).
std::string Owner_Name(uid_t owner) {
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(owner, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        return "user " + std::string(found->pw_name);
    return "user " + std::to_string(owner);
}

// A new lock file at `lock`, open, or -1 with errno (EEXIST: another run
// made one meanwhile). The file holds nothing and is readable by all who
// share the folder whatever the umask, so that its lock locks them out too
// and a killed run's file never stops them: where the system can, it is
// made without a name, given its mode and then its name, so that no run
// killed in between leaves a file of the umask's mode (0600, which no
// other user could open) at the name.
int Make_Lock_File(const std::filesystem::path& lock) {
#ifdef O_TMPFILE
    const std::filesystem::path folder = lock.parent_path().empty() ? "." : lock.parent_path();
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
    if (fd >= 0) {
        ::fchmod(fd, 0644);
        const std::string unnamed = "/proc/self/fd/" + std::to_string(fd);
        if (::linkat(AT_FDCWD, unnamed.c_str(), AT_FDCWD, lock.c_str(), AT_SYMLINK_FOLLOW) == 0) return fd;
        const int why = errno;
        ::close(fd);
        errno = why;
        if (why == EEXIST) return -1;
        // No name can be given that way here (no /proc): made as below.
    }
#endif
    const int made = ::open(lock.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (made >= 0) ::fchmod(made, 0644);
    return made;
}

// Takes the lock on `lock` for the job: its descriptor in `fd`, or the
// reason it was refused.
std::string Take_Lock(const std::filesystem::path& lock_file, const std::filesystem::path& job_file, int& fd) {
    const std::string job = Whole_Path(job_file.string()), lock = Whole_Path(lock_file.string());
    const std::string held_text = "The job " + job + " is being run by another program (its lock " + lock +
                                  " is held): this run is refused, the job's files are left to it";
    const auto cannot = [&](const std::string& why) { return "Cannot lock the job " + job + ": " + why; };
    const auto not_a_file = [&](mode_t kind) {
        return cannot(lock + " is " + Kind_Of(kind) + ", not a lock file: it is left as it is");
    };
    for (int attempt = 0; attempt < 10; ++attempt) {
        // Only a plain file locks: anything else at the name (a pipe, whose
        // opening would wait for a writer; a folder; a link) is left as it
        // is, named, and the run refused.
        struct stat named {};
        fd = -1;
        if (::lstat(lock_file.c_str(), &named) == 0) {
            if (!S_ISREG(named.st_mode)) return not_a_file(named.st_mode);
            // Opened as it stands, never made: an existing file of another
            // user opens read only wherever its mode allows.
            fd = ::open(lock_file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0 && errno == ENOENT) continue;  // its run ended meanwhile
            if (fd < 0) {
                // Only the lock itself tells whether a run holds it: the
                // system's list of locks shows none of another PID
                // namespace's nor another machine's, so a lock file that
                // cannot be opened may be held, and is never removed here.
                const int why = errno;
                const std::string whose = named.st_uid == ::geteuid() ? "this user's" : Owner_Name(named.st_uid) + "'s";
                return cannot(lock + " is a lock file of " + whose + " that this user cannot open" + Reason_Text(why) +
                              ", so whether a run of the job holds it cannot be told: this run is refused. Once no "
                              "run of the job is going, remove it, or ask its owner to");
            }
        } else if (errno == ENOENT) {
            fd = Make_Lock_File(lock_file);
            if (fd < 0 && errno == EEXIST) continue;  // made by another run meanwhile
            if (fd < 0) return cannot(Path_And_Reason_Of(lock_file, errno));
        } else {
            return cannot(Path_And_Reason_Of(lock_file, errno));
        }
        struct stat held {};
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            ::close(fd);
            fd = -1;
            return not_a_file(held.st_mode);
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int why = errno;
            ::close(fd);
            fd = -1;
            return why == EWOULDBLOCK ? held_text : cannot(Path_And_Reason_Of(lock_file, why));
        }
        // The file locked must still be the one of that name: a run that
        // ended removes its lock file, and a lock on the removed one locks
        // nothing.
        if (::lstat(lock_file.c_str(), &named) == 0 && held.st_dev == named.st_dev && held.st_ino == named.st_ino)
            return {};
        ::close(fd);
        fd = -1;
    }
    return cannot("its lock " + lock + " keeps changing");
}

}  // namespace

Job_Lock::Job_Lock(const std::filesystem::path& job_file)
    // Within the folder's limit of a name: a job of a long name is locked too
    // (two such jobs whose names begin alike share a lock, and run in turn).
    : job_(job_file), lock_(Suffixed_Name(job_file, ".lock")) {
    error_ = Take_Lock(lock_, job_, fd_);
}

Job_Lock::~Job_Lock() {
    if (fd_ < 0) return;
    // Removed while held: no other run holds a lock on the file it names.
    ::unlink(lock_.c_str());
    ::close(fd_);
}

Scratch_Folder::Scratch_Folder(std::string_view prefix) {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) {
        // The folder the environment names (a file, a folder that is gone).
        std::string named = "of the system";
        for (const char* var : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"})
            if (const char* value = std::getenv(var)) {
                named = Whole_Path(value) + " (" + var + ")";
                break;
            }
        error_ = "the temporary folder " + named + " cannot be used (" + ec.message() + ")";
        return;
    }
    std::string name = (base / (std::string(prefix) + "_XXXXXX")).string();
    if (::mkdtemp(name.data()) != nullptr) path_ = name;
    else error_ = "no folder can be made in the temporary folder " + Path_And_Reason_Of(base, errno);
}

Scratch_Folder::~Scratch_Folder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

namespace {

// The extended attributes that give access to a file beyond its mode: the
// POSIX access ACL, the ACL of NFS version 4, the label of SELinux.
constexpr const char* Posix_Acl = "system.posix_acl_access";
constexpr const char* Nfs4_Acl = "system.nfs4_acl";
constexpr const char* Security_Label = "security.selinux";

// The value of an extended attribute of the file itself (a link there not
// followed); false where it has none.
bool Attribute_Of(const std::filesystem::path& file, const char* name, std::string& value) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        const ssize_t n = ::lgetxattr(file.c_str(), name, nullptr, 0);
        if (n < 0) return false;
        value.assign(std::size_t(n), '\0');
        const ssize_t got = ::lgetxattr(file.c_str(), name, value.data(), value.size());
        if (got >= 0) {
            value.resize(std::size_t(got));
            return true;
        }
        if (errno != ERANGE) return false;  // grown meanwhile: asked again
    }
    return false;
}

// One entry of an access ACL as the system keeps it: after a 4-byte
// version, entries of a 2-byte tag, a 2-byte permission and a 4-byte id,
// all little-endian.
struct Acl_Entry {
    unsigned tag, perm;
    std::uint32_t id;
};
constexpr unsigned Acl_Named_User = 0x02, Acl_Group_Obj = 0x04, Acl_Named_Group = 0x08, Acl_Other = 0x20;
constexpr std::size_t Acl_Head = 4, Acl_Entry_Size = 8;
Acl_Entry Acl_Entry_At(std::string_view acl, std::size_t at) {
    const auto byte = [&](std::size_t k) { return std::uint32_t(std::uint8_t(acl[at + k])); };
    return {byte(0) | byte(1) << 8, byte(2), byte(4) | byte(5) << 8 | byte(6) << 16 | byte(7) << 24};
}

// The access ACL with the owning group's entry cut to what every user has
// (Mode_Without_Group), for a file that goes to another group.
std::string Acl_Without_Group(std::string acl) {
    unsigned others = 0;
    for (std::size_t at = Acl_Head; at + Acl_Entry_Size <= acl.size(); at += Acl_Entry_Size)
        if (Acl_Entry_At(acl, at).tag == Acl_Other) others = Acl_Entry_At(acl, at).perm;
    for (std::size_t at = Acl_Head; at + Acl_Entry_Size <= acl.size(); at += Acl_Entry_Size)
        if (Acl_Entry_At(acl, at).tag == Acl_Group_Obj) acl[at + 2] = char(std::uint8_t(acl[at + 2]) & others);
    return acl;
}

}  // namespace

namespace {
// The permission bits, group and access attributes of a regular file of this
// user's own that has no other name (not of what a link names, nor of a
// file another user left or linked at the name, whose access would open the
// new file to whoever that user chose); none else.
bool Access_Of(const std::filesystem::path& file, File_Access& access) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1)
        return false;
    access.mode = st.st_mode & 0777;
    access.group = st.st_gid;
    access.has_acl = Attribute_Of(file, Posix_Acl, access.acl);
    access.has_nfs4_acl = Attribute_Of(file, Nfs4_Acl, access.nfs4_acl);
    access.has_label = Attribute_Of(file, Security_Label, access.label);
    return true;
}

}  // namespace

namespace {

// Whether the group `group` holds no one but `user`: a group of the user's
// own name, the user's first group, with no other member listed.
bool Group_Of_User_Alone(gid_t group, uid_t user) {
    std::vector<char> buffer(16384);
    struct passwd pw {};
    struct passwd* who = nullptr;
    if (::getpwuid_r(user, &pw, buffer.data(), buffer.size(), &who) != 0 || who == nullptr || pw.pw_gid != group)
        return false;
    const std::string name = pw.pw_name;
    std::vector<char> group_buffer(65536);
    struct group gr {};
    struct group* found = nullptr;
    if (::getgrgid_r(group, &gr, group_buffer.data(), group_buffer.size(), &found) != 0 || found == nullptr ||
        name != gr.gr_name)
        return false;
    for (char** member = gr.gr_mem; member != nullptr && *member != nullptr; ++member)
        if (name != *member) return false;
    return true;
}

// Whom besides its owner the access of a file or folder lets write it: ""
// for no one, else "its group", "others", "a user its ACL names"... A
// folder owned by another user than `user` (and not the superuser) counts
// as written by that user.
std::string Written_By_Others(const std::filesystem::path& path, const struct stat& st, uid_t user) {
    if (st.st_uid != user && st.st_uid != 0) return "its owner, " + Owner_Name(st.st_uid) + ",";
    if (st.st_mode & S_IWOTH) return "everyone";
    // With an access ACL the group's bits are its mask: the entries it
    // lets write are looked at one by one.
    std::string acl;
    const bool has_acl = Attribute_Of(path, Posix_Acl, acl);
    if (!(st.st_mode & S_IWGRP)) return {};
    if (!has_acl) return Group_Of_User_Alone(st.st_gid, st.st_uid) ? std::string() : "its group";
    for (std::size_t at = Acl_Head; at + Acl_Entry_Size <= acl.size(); at += Acl_Entry_Size) {
        const Acl_Entry e = Acl_Entry_At(acl, at);
        if (!(e.perm & 2)) continue;
        if (e.tag == Acl_Named_User && e.id != st.st_uid) return "a user its ACL names";
        if (e.tag == Acl_Named_Group && !Group_Of_User_Alone(gid_t(e.id), st.st_uid)) return "a group its ACL names";
        if (e.tag == Acl_Group_Obj && !Group_Of_User_Alone(st.st_gid, st.st_uid)) return "its group";
    }
    return {};
}

std::string Octal_Mode(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", unsigned(mode & 07777));
    return text;
}

}  // namespace

Settings_Check Check_Settings_File(const std::filesystem::path& file, bool shared, std::string_view what) {
    Settings_Check c;
    const std::string whole = Whole_Path(file.string());
    const auto verdict = [&](Settings_Verdict v, std::string why) {
        c.verdict = v;
        c.why = std::move(why);
        if (v == Settings_Verdict::unopened)
            c.message = std::string(what) + " " + whole + " is " + c.why;
        else if (v == Settings_Verdict::refused)
            c.message = std::string(what) + " " + whole + " is " + c.why + ": it is refused";
        else if (v == Settings_Verdict::passed_over)
            c.message = std::string(what) + " " + whole + " is " + c.why +
                        ": it is passed over (a file of a folder shared with others is read only when no one but "
                        "its owner can have written it)";
        return c;
    };
    struct stat named {};
    if (::lstat(file.c_str(), &named) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return c;
        return verdict(Settings_Verdict::unopened, "not to be read" + Reason_Text(errno));
    }
    const uid_t user = ::geteuid();
    struct stat st = named;
    if (S_ISLNK(named.st_mode)) {
        if (shared && named.st_uid != user) return verdict(Settings_Verdict::passed_over, "a link of another user's");
        if (::stat(file.c_str(), &st) != 0) return c;  // a link to nothing: no file
        if (!S_ISREG(st.st_mode))
            return verdict(Settings_Verdict::refused, "a link to " + Kind_Of(st.st_mode) + ", not a plain text file");
    }
    if (!S_ISREG(st.st_mode)) return verdict(Settings_Verdict::refused, Kind_Of(st.st_mode) + ", not a plain text file");
    if (shared) {
        if (st.st_uid != user) return verdict(Settings_Verdict::passed_over, "another user's file");
        if (st.st_nlink > 1) return verdict(Settings_Verdict::passed_over, "a file with another name too (a hard link)");
        std::error_code ec;
        const std::filesystem::path resolved = std::filesystem::canonical(file, ec);
        if (ec) return verdict(Settings_Verdict::unopened, "not to be read (" + ec.message() + ")");
        if (const std::string who = Written_By_Others(resolved, st, user); !who.empty())
            return verdict(Settings_Verdict::passed_over,
                           "writable by " + who + " (mode " + Octal_Mode(st.st_mode) + ")");
        // Each folder from the file's up to the root: one that another may
        // write lets the file be swapped, unless its sticky bit keeps
        // others' hands off the names of the user's.
        for (std::filesystem::path folder = resolved.parent_path();; folder = folder.parent_path()) {
            struct stat fs {};
            if (::stat(folder.c_str(), &fs) != 0)
                return verdict(Settings_Verdict::unopened, "in " + Path_And_Reason_Of(folder, errno));
            const std::string who = Written_By_Others(folder, fs, user);
            const bool guarded = (fs.st_mode & S_ISVTX) && (fs.st_uid == user || fs.st_uid == 0);
            if (!who.empty() && !guarded)
                return verdict(Settings_Verdict::passed_over, "in " + folder.string() + ", a folder " + who +
                                                                  " may write (mode " + Octal_Mode(fs.st_mode) + ")");
            if (folder == folder.root_path() || folder.empty()) break;
        }
    }
    if (std::uintmax_t(st.st_size) > Settings_File_Largest)
        return verdict(Settings_Verdict::refused, std::to_string(std::uintmax_t(st.st_size)) +
                                                      " bytes long, more than such a file ever holds (" +
                                                      std::to_string(Settings_File_Largest) + ")");
    c.verdict = Settings_Verdict::read;
    return c;
}

Settings_Check Read_Settings_File(const std::filesystem::path& file, bool shared, std::string_view what) {
    Settings_Check c = Check_Settings_File(file, shared, what);
    if (c.verdict != Settings_Verdict::read) return c;
    const auto refused = [&](const std::string& why, Settings_Verdict v = Settings_Verdict::refused) {
        c.verdict = v;
        c.why = why;
        c.message = std::string(what) + " " + Whole_Path(file.string()) + " cannot be read (" + why + ")";
        return c;
    };
    // Opened without waiting (a pipe put there since) and read as opened:
    // a plain file, never more than a settings file holds.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return refused(Reason_Of(errno), Settings_Verdict::unopened);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return refused(Kind_Of(st.st_mode));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    c.text.resize(std::size_t(Settings_File_Largest) + 1);
    std::size_t got = 0;
    while (got < c.text.size()) {
        const ssize_t n = ::read(fd, c.text.data() + got, c.text.size() - got);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int why = errno;
            ::close(fd);
            c.text.clear();
            return refused(Reason_Of(why));
        }
        got += std::size_t(n);
    }
    ::close(fd);
    if (got > Settings_File_Largest) {
        c.text.clear();
        return refused("longer than the " + std::to_string(Settings_File_Largest) + " bytes a settings file holds");
    }
    c.text.resize(got);
    return c;
}

unsigned Mode_Without_Group(unsigned mode) {
    const unsigned group = (mode >> 3) & 07, others = mode & 07;
    return (mode & ~070u) | ((group & others) << 3);
}

namespace {

// The access of the old file given to the new one, open at `fd`: its group
// where the user belongs to it, its mode, and its access ACL, as the old
// file had them (an ACL the folder's default lent the new file goes where
// the old file had none). Where the old group cannot be kept, the new file
// stays in the group the folder gave it, which gets no more than every user
// had (the mode's group bits and the ACL's entry of the owning group).
void Give_Access(int fd, const File_Access& access) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return;
    bool other_group = false;
    unsigned mode = access.mode;
    if (st.st_gid != gid_t(access.group) && ::fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(access.group)) != 0) {
        other_group = true;
        mode = Mode_Without_Group(mode);
    }
    ::fchmod(fd, static_cast<mode_t>(mode));
    if (access.has_acl) {
        const std::string acl = other_group ? Acl_Without_Group(access.acl) : access.acl;
        // Where it cannot be set, no inherited ACL may stand in for it: the
        // mode alone then holds.
        if (::fsetxattr(fd, Posix_Acl, acl.data(), acl.size(), 0) != 0) ::fremovexattr(fd, Posix_Acl);
    } else {
        ::fremovexattr(fd, Posix_Acl);
    }
    // The ACL of NFS version 4 names the owning group among its entries: it
    // is set only where the group is kept (else the mode gives the access).
    if (access.has_nfs4_acl && !other_group) ::fsetxattr(fd, Nfs4_Acl, access.nfs4_acl.data(), access.nfs4_acl.size(), 0);
    if (access.has_label) ::fsetxattr(fd, Security_Label, access.label.data(), access.label.size(), 0);
}

}  // namespace

Output_File::Output_File(const std::filesystem::path& target, Disk_Calls& disk, const std::filesystem::path& mode_of,
                         bool watched)
    : disk_(disk), target_(target) {
    // Unique within the process and across processes writing the same folder,
    // and made anew: a file or link already standing under the name (in a
    // shared folder such as /tmp, planted by another user) is never opened,
    // so nothing is written through it.
    keep_mode_ = Access_Of(mode_of.empty() ? target_ : mode_of, access_);
    int reason = 0;
    // The watched name only whole: cut to the folder's limit it would be
    // another file's (job.out and job.sum of a long code).
    std::filesystem::path watched_name = target_;
    watched_name += ".tmp";
    if (watched && Suffixed_Name(target_, ".tmp") != watched_name) watched = false;
    for (int attempt = 0; attempt < 100 && !out_.is_open(); ++attempt) {
        // The watched name first (a few tries, another may plant it again), then names of this process's own.
        if (watched && attempt < 3) {
            temp_ = watched_name;
            ::unlink(temp_.c_str());
        } else {
            temp_ = Suffixed_Name(target_, ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(temp_counter++));
        }
        // A file it replaces lends its mode at the commit; until then the
        // temporary is the user's alone, so a private file is never readable.
        const int fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, keep_mode_ ? 0600 : 0666);
        if (fd < 0) {
            reason = errno;
            if (errno == EEXIST) continue;
            break;
        }
        // The stream opens the file made here, not what stands at its name
        // by then (in a folder others may write, a link put in its place).
        out_.open("/proc/self/fd/" + std::to_string(fd), std::ios::out | std::ios::trunc | std::ios::binary);
        if (!out_.is_open()) {
            struct stat made {}, named {};
            if (::fstat(fd, &made) == 0 && ::lstat(temp_.c_str(), &named) == 0 && made.st_ino == named.st_ino &&
                made.st_dev == named.st_dev && S_ISREG(named.st_mode))
                out_.open(temp_, std::ios::out | std::ios::trunc | std::ios::binary);
        }
        if (!out_.is_open()) {
            reason = errno;
            ::close(fd);
            break;
        }
        fd_ = fd;
    }
    ok_ = bool(out_) && out_.is_open();
    if (!ok_) {
        // The whole path and the system's reason: a read-only or missing
        // folder, a full disk or a name too long each need another remedy.
        error_ = "Cannot write " + Whole_Path(target_.string()) + Reason_Text(reason);
        reason_ = Reason_Of(reason);
        if (!out_.is_open()) temp_.clear();  // not ours: nothing to remove
    }
}

Output_File::~Output_File() {
    if (fd_ >= 0) ::close(fd_);
    if (committed_) return;
    if (out_.is_open()) out_.close();
    std::error_code ec;
    std::filesystem::remove(temp_, ec);
}

std::string Output_File::Path_And_Reason() const {
    return Whole_Path(target_.string()) + (reason_.empty() ? std::string() : " (" + reason_ + ")");
}

void Output_File::Start_Write_Out() {
    if (!ok_ || committed_ || !out_.flush()) return;
#ifdef __linux__
    if (fd_ >= 0) ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

int Output_File::Copy_Whole(int from) {
    if (!ok_ || fd_ < 0) return EBADF;
    out_.flush();
    return Copy_Keeping_Holes(from, fd_);
}

bool Output_File::Commit() {
    if (committed_) return true;
    if (!ok_) return false;
    errno = 0;
    out_.flush();
    const bool written = bool(out_);
    out_.close();
    int reason = errno;
    if (!written || out_.fail()) {
        if (reason == 0) reason = Write_Failure(temp_);
        error_ = "Error writing " + Whole_Path(target_.string()) + Reason_Text(reason) + ": the file was left unchanged";
        reason_ = Reason_Of(reason);
        ok_ = false;
        return false;
    }
    if (keep_mode_ && fd_ >= 0) Give_Access(fd_, access_);
    // The data reach the disk before the new name does: a crash of the
    // system between the two then leaves the old file, never an empty one.
    if (!disk_.Flush_File(temp_)) {
        reason_ = Reason_Of(errno);
        error_ = "Error writing " + Whole_Path(target_.string()) + " to the disk (" + reason_ +
                 "): the file was left unchanged";
        ok_ = false;
        return false;
    }
    std::error_code ec;
    disk_.Rename(temp_, target_, ec);
    if (ec) {
        reason_ = ec.message();
        error_ = "Cannot replace " + Whole_Path(target_.string()) + " (" + reason_ + ")";
        ok_ = false;
        return false;
    }
    committed_ = true;
    disk_.Flush_Folder(target_.parent_path());
    return true;
}

bool Append_To_File(const std::filesystem::path& file, std::string_view text, std::string& error) {
    const auto refused = [&](const std::string& why) {
        error = "Cannot add to " + Whole_Path(file.string()) + " (" + why + ")";
        return false;
    };
    // A link planted again between its replacement and the next open is
    // replaced again, a few times at most.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // O_NONBLOCK: a pipe at the name must not hold the run until someone reads it.
        const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        if (fd < 0) {
            const int why = errno;
            std::error_code ec;
            if (why != ELOOP || !std::filesystem::is_symlink(std::filesystem::symlink_status(file, ec)))
                return refused(Reason_Of(why));
            Output_File own(file);
            if (!own || !own.Commit())
                return refused("a link stands at its name and cannot be replaced" +
                               (own.Reason().empty() ? std::string() : ": " + own.Reason()));
            continue;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return refused("not a plain file");
        }
        // Another user's file at the name is neither added to (it would
        // hold this user's lines under that user's mode) nor replaced (that
        // user's record would go).
        if (st.st_uid != ::geteuid()) {
            ::close(fd);
            return refused("another user's file");
        }
        // A file with another name too is another file at this name (a hard
        // link, made in a shared folder to the user's file of another use):
        // as a link, it is replaced by a file of this run's own, never added to.
        if (st.st_nlink > 1) {
            ::close(fd);
            Output_File own(file);
            if (!own || !own.Commit())
                return refused("a file with another name too (a hard link) stands at its name and cannot be replaced" +
                               (own.Reason().empty() ? std::string() : ": " + own.Reason()));
            continue;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        int why = 0;
        for (std::size_t done = 0; done < text.size() && why == 0;) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n > 0)
                done += std::size_t(n);
            else if (n < 0 && errno != EINTR)
                why = errno;
        }
        if (::close(fd) != 0 && why == 0) why = errno;
        if (why != 0) return refused(Reason_Of(why));
        return true;
    }
    return refused("a link stands at its name again each time it is replaced");
}


namespace {

// Reads the whole of an open file into the stream; the system's reason, or 0.
int Copy_Descriptor(int fd, std::ostream& out) {
    static constexpr std::size_t chunk = 1 << 16;
    std::unique_ptr<char[]> buffer(new char[chunk]);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.get(), chunk);
        if (n == 0) return 0;
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (!out.write(buffer.get(), n)) return 0;  // the commit finds the reason
    }
}

}  // namespace

int Open_Own_File(const std::filesystem::path& path, std::string& why) {
    why.clear();
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) why = Reason_Of(errno);
        return -1;
    }
    const uid_t user = ::geteuid();
    const bool link = S_ISLNK(named.st_mode);
    if (link && named.st_uid != user) {
        why = "a link of another user's";
        return -1;
    }
    if (!link && !S_ISREG(named.st_mode)) {
        why = Kind_Of(named.st_mode);
        return -1;
    }
    if (!link && named.st_uid != user) {
        why = "another user's file";  // not even opened
        return -1;
    }
    // Opened without waiting (a pipe put there since), then checked as opened.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (link ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        why = Reason_Of(errno);
        return -1;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_uid != user ||
        (!link && (opened.st_ino != named.st_ino || opened.st_dev != named.st_dev))) {
        why = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid != user ? "another user's file"
                                                                                             : Kind_Of(opened.st_mode);
        ::close(fd);
        return -1;
    }
    // A second name of the file may be another user's (a hard link made in
    // a shared folder to the user's private file): the file is not read.
    if (opened.st_nlink > 1) {
        why = "a file with another name too (a hard link)";
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool Own_File(const std::filesystem::path& path, std::string& why) {
    const int fd = Open_Own_File(path, why);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
}

std::string Not_Own_At(const std::filesystem::path& path) {
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0) return {};
    const uid_t user = ::geteuid();
    if (S_ISLNK(named.st_mode)) {
        if (named.st_uid != user) return "a link of another user's";
        struct stat target {};
        if (::stat(path.c_str(), &target) != 0) return {};  // ---- a link to nothing: the save replaces it
        if (!S_ISREG(target.st_mode)) return "a link to " + Kind_Of(target.st_mode);
        return target.st_uid == user ? std::string() : "a link to another user's file";
    }
    if (!S_ISREG(named.st_mode)) return Kind_Of(named.st_mode);
    return named.st_uid == user ? std::string() : "another user's file";
}

bool Copy_Own_File(const std::filesystem::path& path, std::ostream& out, std::string& why) {
    const int fd = Open_Own_File(path, why);
    if (fd < 0) return false;
    const int error = Copy_Descriptor(fd, out);
    ::close(fd);
    if (error != 0) why = Reason_Of(error);
    return error == 0;
}

bool Head_Of_Own_File(const std::filesystem::path& path, std::size_t bytes, std::string& head, std::string& why) {
    head.clear();
    const int fd = Open_Own_File(path, why);
    if (fd < 0) return false;
    head.resize(bytes);
    std::size_t got = 0;
    int error = 0;
    while (got < bytes) {
        const ssize_t n = ::read(fd, head.data() + got, bytes - got);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        got += std::size_t(n);
    }
    ::close(fd);
    head.resize(got);
    if (error != 0) why = Reason_Of(error);
    return error == 0;
}

bool Copy_Safely(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error,
                 Disk_Calls& disk) {
    // Never waiting on a pipe at the name, nor copying a device.
    const int fd = ::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = "Cannot read " + Path_And_Reason_Of(from, errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = "Cannot read " + Whole_Path(from.string()) + " (" + Kind_Of(st.st_mode) + ")";
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    Output_File out(to, disk, from);
    if (!out) {
        ::close(fd);
        error = out.Error();
        return false;
    }
    const int why = out.Copy_Whole(fd);
    ::close(fd);
    if (why != 0) {
        error = "Cannot copy " + Whole_Path(from.string()) + " to " + Path_And_Reason_Of(to, why);
        return false;
    }
    if (!out.Commit()) {
        error = out.Error();
        return false;
    }
    return true;
}

namespace {

// Whether this user may rename or remove a name in `folder` of a file that
// is not this user's own: not in a folder with the sticky bit, unless the
// folder is the user's (or the user is the superuser).
bool May_Move_Others_In(const std::filesystem::path& folder) {
    struct stat st {};
    if (::stat(folder.empty() ? "." : folder.c_str(), &st) != 0) return false;
    const uid_t user = ::geteuid();
    return !(st.st_mode & S_ISVTX) || st.st_uid == user || user == 0;
}

// Another user's file at `target` given the second name `old` where the
// folder lets this user rename nothing of that user's (a folder with the
// sticky bit): made at the old name itself, for a name made there could not
// be taken back. What stands at the old name must be the user's own to go
// first (moved aside, and back where no second name can be made); 0, or the
// system's reason.
int Link_In_Sticky_Folder(const std::filesystem::path& target, const std::filesystem::path& old, Disk_Calls& disk) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (::link(target.c_str(), old.c_str()) == 0) return 0;
        if (errno != EEXIST) return errno;
        struct stat there {};
        if (::lstat(old.c_str(), &there) != 0) continue;  // gone meanwhile
        if (S_ISDIR(there.st_mode)) return EISDIR;
        if (there.st_uid != ::geteuid()) return EPERM;  // another user's name, which this user may not replace
        const std::filesystem::path aside =
            Suffixed_Name(old, ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(temp_counter++));
        std::error_code ec;
        disk.Rename(old, aside, ec);
        if (ec) return ec.value();
        if (::link(target.c_str(), old.c_str()) == 0) {
            ::unlink(aside.c_str());
            return 0;
        }
        const int why = errno;
        disk.Rename(aside, old, ec);  // the earlier copy back in its place
        if (why != EEXIST) return why;
    }
    return EEXIST;
}

}  // namespace

bool Keep_Previous(const std::filesystem::path& target, std::string& error, std::filesystem::path old,
                   Disk_Calls& disk) {
    if (old.empty()) old = Backup_Name(target);
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return true;
        error = "Cannot keep " + Path_And_Reason_Of(target, errno);
        return false;
    }
    // A link is replaced, never followed (what it names may be anyone's);
    // a pipe or a device holds nothing to keep.
    if (!S_ISREG(st.st_mode)) return true;
    const auto refused = [&](int why) {
        error = "Cannot keep " + Whole_Path(target.string()) + " as " + Path_And_Reason_Of(old, why);
        return false;
    };
    if (st.st_uid == ::geteuid()) {
        // A file of the user's with another name too is another file at
        // this name (a hard link, which may be anyone's): as a link, it is
        // replaced and not kept, so that nothing it holds is copied.
        if (st.st_nlink > 1) return true;
        // The user's own file is copied, from the file itself (whatever
        // stands at the name now), with its own mode: the backup is a file
        // of its own, which no later write to the other name changes.
        const int fd = ::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat opened {};
        if (fd < 0) return refused(errno);
        if (::fstat(fd, &opened) != 0 || opened.st_ino != st.st_ino || opened.st_dev != st.st_dev) {
            ::close(fd);
            return refused(ESTALE);
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        Output_File out(old, disk, target);
        if (!out) {
            ::close(fd);
            error = "Cannot keep " + Whole_Path(target.string()) + " as " + out.Path_And_Reason();
            return false;
        }
        const int why = out.Copy_Whole(fd);
        ::close(fd);
        if (why != 0) return refused(why);
        if (!out.Commit()) {
            error = "Cannot keep " + Whole_Path(target.string()) + " as " + out.Path_And_Reason();
            return false;
        }
        return true;
    }
    // Another user's file is never read: it gets the old name as a second
    // name (its content, owner and mode as they were, a sparse file as
    // sparse), made under a name of this run's own and put in place whole;
    // where the system allows no second name (a file system without them,
    // a file this user may not name twice) it is moved aside. In a folder
    // where this user may move none of that user's names, only the old name
    // itself is tried.
    if (!May_Move_Others_In(old.parent_path())) {
        if (const int why = Link_In_Sticky_Folder(target, old, disk); why != 0) return refused(why);
        disk.Flush_Folder(old.parent_path());
        return true;
    }
    const std::filesystem::path temp =
        Suffixed_Name(old, ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(temp_counter++));
    std::error_code ec;
    if (::link(target.c_str(), temp.c_str()) == 0) {
        disk.Rename(temp, old, ec);
        if (ec) {
            ::unlink(temp.c_str());
            return refused(ec.value());
        }
    } else {
        disk.Rename(target, old, ec);
        if (ec) return refused(ec.value());
    }
    disk.Flush_Folder(old.parent_path());
    return true;
}

}  // namespace LTCX_Files
