// Paths and safe output files.
//
// Paths typed by users or stored in control files may use either separator;
// To_Path turns them into a std::filesystem::path that works here.
//
// Output_File writes a file under a temporary name beside its target and
// renames it over the target only in Commit(), so a run that fails half way
// never leaves a user's file truncated or half written: the old file stays
// until the new one is complete. Before the rename the new file is flushed
// to the disk, and the folder after it, so that a power cut or a crash of
// the system cannot keep the rename and lose the data (an empty file where
// the user had one).
//
//     LTCX_Files::Output_File out(path);
//     if (!out) return error(out.Error());
//     out.Stream() << ...;
//     if (!out.Commit()) return error(out.Error());
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

namespace LTCX_Files {

// The calls that put a written file in place on the disk. The system's are
// used unless a caller passes its own (a test that follows their order).
class Disk_Calls {
public:
    virtual ~Disk_Calls() = default;
    // Waits until the file's data are on the disk; false with errno set when
    // the disk reported a failure. A file system that cannot flush (no such
    // operation) is no failure.
    virtual bool Flush_File(const std::filesystem::path& file);
    virtual void Rename(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& ec);
    // The same for a folder's entries (the name a rename gave); best effort.
    virtual void Flush_Folder(const std::filesystem::path& folder);
};
// The system's calls (fsync, rename).
Disk_Calls& System_Disk();

// '/' separates folders; so does '\' on Windows, and here where the name
// taken literally names nothing while the folders it would separate exist
// (a path written on Windows), so that a file named back\slash.kvc opens.
std::filesystem::path To_Path(std::string_view name);

// The file's own name without its folders, the folders taken off as To_Path
// separates them: a backslash is a character of the name where it is one
// here (back\slash.cif is "back\slash.cif", not "slash.cif").
std::string File_Name_Here(std::string_view name);

// The target with the suffix appended (a temporary name beside it), its
// file name cut at the end so that it keeps within the folder's limit of
// a name when the target's name alone does.
std::filesystem::path Suffixed_Name(const std::filesystem::path& target, std::string_view suffix);

// The name a file's previous content is kept under: the whole name and
// ".old", never cut (a cut name would be another file's: job.kvc and
// job.kvw of a long code would share one), so a name too long for the
// folder is refused with its reason where the copy is made.
std::filesystem::path Backup_Name(const std::filesystem::path& target);
// Whether the file's own name keeps within its folder's limit of a name.
bool Name_Fits(const std::filesystem::path& file);

// The file as a message names it: its whole path from the root ("." and
// ".." taken out; the name as given when the current folder cannot be
// found), so that a user sees which file of which folder was missing or
// damaged.
std::string Whole_Path(std::string_view name);

// A file named inside a job file (its data, reflection or restraint file):
// a relative name is taken from the job file's folder, so that a job runs
// the same from any folder. An absolute or blank name, or a job file of the
// current folder, leaves the name as it is.
std::string Beside_Job(std::string_view job_file, std::string_view name);
// The inverse, for a job file written back: a path Beside_Job made (a path
// in the job file's folder or below it) as the job file names it, relative
// to that folder; any other path as it is.
std::string As_Named_In_Job(std::string_view job_file, std::string_view path);
// A file named inside another file that a program reads from that file's
// own folder (a viewer's scene, an outside program's input), both given as
// this run opens them: the name alone when the two lie in one folder, the
// path below that folder when it lies deeper, else its whole path; so the
// file reads the same whatever folder the run was started from.
std::string Named_From(std::string_view naming_file, std::string_view path);

// A file that a job's own file names for the run to write (a directive
// file's FILE BIN, a buffer's structure file whose control file is made
// beside it) may lie outside the job file's folder, in another user's
// folder. Before it is written: `note` says so, naming the file by its whole
// path ("" for a file in the job file's folder or below it); a file standing
// there is then kept as .old first, as a control file is, and `note` says
// that too. `kept` is false, with the reason in `error`, when that copy
// failed: the file must then not be written.
struct Outside_Write {
    std::string note;
    bool kept = true;
    std::string error;
};
Outside_Write Before_Writing_Outside(std::string_view job_file, std::string_view file);

// One run of a job at a time: a lock on <job file>.lock beside the job (its
// name cut as a temporary's where the folder's limit needs it),
// taken at once or not at all. A second run of a job whose files are being
// written is refused (Held() false, Error() naming the job) and leaves every
// file to the first, so the control file both would start from is never
// lost. The lock is the system's (flock) and goes with its process, so the
// file a killed run leaves behind blocks nothing; a lock that is held is
// removed when it is released. The lock itself is the only proof that no
// run holds it (the system's list of locks shows none of another PID
// namespace's, nor of another machine's on a shared disk): a lock file that
// cannot be opened (another user's, private) refuses the run, naming it and
// what to do, and is never removed. The lock file made here is readable by
// everyone (0644 whatever the umask), so another user sharing the folder
// locks on it too. Anything but a plain file at the name (a pipe, a folder,
// a link) is never opened nor waited on: the run is refused, naming it.
class Job_Lock {
public:
    explicit Job_Lock(const std::filesystem::path& job_file);
    ~Job_Lock();
    Job_Lock(const Job_Lock&) = delete;
    Job_Lock& operator=(const Job_Lock&) = delete;
    bool Held() const { return fd_ >= 0; }
    const std::string& Error() const { return error_; }
    const std::filesystem::path& Job_File() const { return job_; }

private:
    std::filesystem::path job_, lock_;
    int fd_ = -1;
    std::string error_;
};

// A folder of this run's own under the system's temporary folder, made
// anew by mkdtemp (never one that stood there, nor a link another user
// planted under a name that could be guessed), removed with everything in it
// when the object goes. Path() is empty when none could be made.
class Scratch_Folder {
public:
    explicit Scratch_Folder(std::string_view prefix);
    ~Scratch_Folder();
    Scratch_Folder(const Scratch_Folder&) = delete;
    Scratch_Folder& operator=(const Scratch_Folder&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    // Why none could be made: the temporary folder by its name (TMPDIR's
    // value when that names it) and the system's reason; blank when made.
    const std::string& Error() const { return error_; }

private:
    std::filesystem::path path_;
    std::string error_;
};

// What a replaced file lends the file that replaces it: its permission
// bits, its group, and the extended attributes that give access (its
// access ACL; the ACL of NFS version 4; its SELinux label).
struct File_Access {
    unsigned mode = 0;
    unsigned group = 0;
    bool has_acl = false, has_nfs4_acl = false, has_label = false;
    std::string acl, nfs4_acl, label;
};

// The new file takes the permission bits, the access ACL (and the other
// attributes that give access) and, where the user may, the group of the
// file it replaces when that file is the user's own, so a private 0600 file
// stays private and a colleague an ACL shut out stays out (a default ACL of
// the folder lends the new file nothing then); a file made anew, or
// replacing another user's, has what the umask and the folder leave. Where
// the old group cannot be kept (the user is not in it), the group's rights
// go down to what every user had (Mode_Without_Group), so the folder's
// group reads nothing the old one alone could. A link standing at the
// target is replaced by the file, never followed, and lends it nothing; so
// does a file with another name too (a hard link, which may be anyone's).
class Output_File {
public:
    // `mode_of`: the file whose mode the new one takes in place of the
    // target's (a copy keeps the mode of what it copies). `watched`: the
    // temporary is <target>.tmp, a name a user can follow while the file
    // grows (a listing during its run); what stands under that name (a
    // killed run's) is removed first, never opened.
    explicit Output_File(const std::filesystem::path& target, Disk_Calls& disk = System_Disk(),
                         const std::filesystem::path& mode_of = {}, bool watched = false);
    ~Output_File();  // removes the temporary file unless committed
    Output_File(const Output_File&) = delete;
    Output_File& operator=(const Output_File&) = delete;

    explicit operator bool() const { return ok_; }
    std::ofstream& Stream() { return out_; }
    // Flushes to the disk, closes and renames over the target, then flushes
    // the folder; false (with Error()) when any write or the flush failed, in
    // which case the target is untouched.
    bool Commit();
    // Hands what has been written so far to the disk without waiting for it,
    // so that Commit has less left to put out (a file system may do that
    // before it lets a rename replace the old file).
    void Start_Write_Out();
    const std::string& Error() const { return error_; }
    // The system's reason alone ("Permission denied"), for a caller that
    // words its own message; blank when the system gave none.
    const std::string& Reason() const { return reason_; }
    // The target by its whole path, and the reason in parentheses when there
    // is one: "/data/run 3/x.out (Permission denied)", for a message that
    // keeps its own wording.
    std::string Path_And_Reason() const;
    const std::filesystem::path& Target() const { return target_; }
    // The file being written, for a caller that reads back what it wrote
    // before the commit (a log); empty when none could be made.
    const std::filesystem::path& Temporary() const { return temp_; }
    // Fills the file with the whole of the open file `from`, its holes kept
    // as holes (the copy of a sparse file takes no more room than the file),
    // for a copy that writes nothing else to the stream. 0, or the system's
    // reason (EFBIG at once for a file larger than the process may write).
    int Copy_Whole(int from);

private:
    Disk_Calls& disk_;
    std::filesystem::path target_, temp_;
    std::ofstream out_;
    bool ok_ = false, committed_ = false;
    std::string error_, reason_;
    int fd_ = -1;             // the temporary file, as it was made
    bool keep_mode_ = false;  // whether the new file takes access_
    File_Access access_;
};

// Adds `text` at the end of a file that each run adds to (a log, a table
// of results), made with the umask's mode when missing. A link at the name
// is never followed, nor a file with another name too (a hard link, which
// may be anyone's file): it is replaced by a file of this run's own, so the
// file the link names stays untouched and the additions still go where the
// user looks for them. Anything but a plain file there (a folder, a pipe, a
// device), or another user's file, is refused. The text goes in one write,
// so that the lines of two runs adding at once do not interleave. False
// with the file's whole path and the reason in `error`; nothing was added
// then.
bool Append_To_File(const std::filesystem::path& file, std::string_view text, std::string& error);

// Opens the plain file at `path` for reading when it is the user's own,
// has no other name, and is reached through no link of another user's (a
// run that goes on from its earlier file never reads what another user left
// or linked there: the user's private file, a pipe that would hold it, a
// huge sparse file); -1 else, with what stands there in `why` ("another
// user's file", "a named pipe", "a link of another user's", "a file with
// another name too (a hard link)"; the system's reason when it cannot be
// opened; blank when nothing is there).
int Open_Own_File(const std::filesystem::path& path, std::string& why);
// Whether the file at `path` is such a file; else what stands there in `why`.
bool Own_File(const std::filesystem::path& path, std::string& why);
// The whole content of that file (as Open_Own_File finds it) written to
// `out`: false with `why` when there is none to take (blank: no file there).
bool Copy_Own_File(const std::filesystem::path& path, std::ostream& out, std::string& why);
// The first `bytes` bytes at most of that file, for a look at what wrote it
// (a program's mark in its first lines): another user's file, or a huge
// one, is never read through. False with `why` when there is none to take.
bool Head_Of_Own_File(const std::filesystem::path& path, std::size_t bytes, std::string& head, std::string& why);

// Copies `from` over `to` through an Output_File: a kill at any moment
// leaves `to` with its old content or the whole new one, never truncated;
// the copy has the mode of `from` where it is the user's own. Anything but
// a plain file at `from` (a pipe, which would hold the run, a device) is
// refused. False with the reason in `error` when it failed; `to` is then
// unchanged. A file's previous content is kept with Keep_Previous instead.
bool Copy_Safely(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error,
                 Disk_Calls& disk = System_Disk());

// The one rule for every file kept as <name>.old (or `old`) before a new
// file replaces it. The user's own plain file at `target` is copied from the
// file itself (never through a name that changed since), with its mode and
// access ACL and its holes as holes, through an Output_File: a kill at any
// moment leaves the old backup or the whole new one. Another user's file is
// never read: it gets the old name as a second name (a hard link, put in
// place whole: its owner, mode and sparse blocks as they were), or where the
// system allows none it is moved aside; in a folder with the sticky bit,
// where this user could take no name of that user's file back, the second
// name is made at the old name itself or not at all. A link at `target` is
// not kept (what it names may be anyone's, and the new file replaces the
// link), nor a file with another name too (as a link), a pipe or a device; a
// missing file keeps nothing. Whatever stands at the old name (a link, a
// pipe) is replaced, never followed; a folder there refuses. False with the
// whole paths and the reason in `error` (a file-size limit, a quota or a
// full disk the copy would pass: the caller writes its results where a run
// that cannot keep its file does).
bool Keep_Previous(const std::filesystem::path& target, std::string& error, std::filesystem::path old = {},
                   Disk_Calls& disk = System_Disk());

// What a program finds at the name of a settings or dimension file before
// it reads it. Anything but a plain file there (a folder, a device such as
// /dev/zero, a pipe, a link to one) or a file larger than a settings file
// ever is (Settings_File_Largest) is refused: the program says so, naming
// it, rather than take it for absent or read without end. A file of a
// folder the program may share with other users (`shared`: the folder it
// was started in, a job's folder) is read only when no one but its owner
// can have chosen what it says, as ssh's StrictModes has it: the user's own
// file with no other name, writable by no one else (its mode, its ACL), in
// folders from the root down that no one else may write or where a name
// cannot be swapped (the sticky bit); a group of the user's alone (a group
// of the user's own name with no other member) is no one else. Such a file
// otherwise is passed over, and the program says so too.
// `unopened`: a file is there that cannot be opened (no right to read it).
enum class Settings_Verdict { absent, read, passed_over, refused, unopened };
struct Settings_Check {
    Settings_Verdict verdict = Settings_Verdict::absent;
    // What stands there or why it is not read, for a message: "a folder,
    // not a plain text file", "2147483648 bytes long, more than such a file
    // ever holds (1048576)", "another user's file", "writable by its group
    // (mode 0664)", "in /srv/jobs, a folder its group may write (mode 2770)".
    std::string why;
    // The whole sentence naming the file, with `what` at its head ("The
    // settings file"); blank when it is read or absent.
    std::string message;
    // Read_Settings_File: the file's whole text where it is read.
    std::string text;
};
inline constexpr std::uintmax_t Settings_File_Largest = std::uintmax_t(1) << 20;
Settings_Check Check_Settings_File(const std::filesystem::path& file, bool shared,
                                   std::string_view what = "The settings file");
// The same, and the text of the file that was checked (read from it as it
// was opened, never more than a settings file holds) where it is read.
Settings_Check Read_Settings_File(const std::filesystem::path& file, bool shared,
                                  std::string_view what = "The settings file");

// The mode a file takes in a group that is not its old one: the group's
// bits only as far as every other user had them, so the new group gets no
// more than anyone (0640 gives 0600, 0644 stays).
unsigned Mode_Without_Group(unsigned mode);

}  // namespace LTCX_Files
