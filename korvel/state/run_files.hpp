// The run's files, opened by file code.
//
// Every file of a run is opened by OPEN_RUN_FILE from its file code; the
// table FILE_CODES fixes its channel, the rule of its name, its status and
// its access, the same in every build. Callers read and write through the
// channel and close it with CLOSE_RUN_FILE:
//
//     OPEN_RUN_FILE(job, 11, n, 1);             // the profile file of pattern n
//     if (job.run.RUN_ERROR) STOP_WARNING(job, job.run.RUN_ERROR_TEXT, true);
//     std::ostream& prf = job.run.files.Out(17);
//     ...
//     CLOSE_RUN_FILE(job, 17);
//
// Files that a run creates or rewrites (status replace, append, unknown, and
// the rewriting of a control file) are written through LTCX_Files::
// Output_File and reach their name only when CLOSE_RUN_FILE closes them
// normally: a run that stops leaves the user's earlier file as it was. The
// listing and the summary are the exception: they are written in place, so
// a stopped run keeps what it wrote there.
#pragma once

#include <array>
#include <fstream>
#include <istream>
#include <ostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "math/files.hpp"

namespace Korvel {

struct Job_State;

// One open channel.
class Run_Channel {
public:
    // read: an existing file, read only. update: an existing file, read,
    // and rewritten when written to. read_write: as update, but a missing
    // file is made. write_in_place: written directly (listing, summary).
    // write_committed: a new content that replaces the file at a normal close.
    enum class Kind { read, update, read_write, write_in_place, write_committed };
    Run_Channel(std::string name, Kind kind);
    bool Open();                       // false when the file cannot be opened
    std::istream& In();                // the file as it was when opened
    std::ostream& Out();               // what this run writes
    bool Close(bool commit);           // commit: the new content replaces the file
    const std::string& Name() const { return name_; }
    Kind Mode() const { return kind_; }
    void Keep_Old_Content() { keep_old_ = true; }  // append: start from the old content
    bool Wrote() const { return wrote_; }          // after Close: it had something to write
    // Why the last Open or Close failed, as the system said it ("Permission
    // denied"); blank when it gave no reason.
    const std::string& Reason() const { return reason_; }

private:
    std::string name_;
    Kind kind_;
    bool keep_old_ = false;
    bool wrote_ = false;
    std::string reason_;
    std::ifstream in_;
    std::ofstream direct_;
    std::unique_ptr<LTCX_Files::Output_File> out_;
    std::istream null_in_{nullptr};     // reads nothing
    std::ostream null_out_{nullptr};    // writes nowhere
    bool Start_Output();
};

// The open channels of a run.
class Run_Files {
public:
    bool Is_Open(int channel) const { return channels_.count(channel) != 0; }
    Run_Channel* Find(int channel);
    const Run_Channel* Find(int channel) const;
    std::istream& In(int channel);     // an unopened channel reads nothing
    std::ostream& Out(int channel);    // an unopened channel writes nowhere
    // Attaches an opened file to a channel; an earlier file there is closed
    // normally first.
    void Attach(int channel, std::unique_ptr<Run_Channel> file);
    bool Close(int channel, bool commit = true);
    // Why the last Close that failed failed (Run_Channel::Reason).
    const std::string& Close_Reason() const { return close_reason_; }
    // Closes every channel: committed (a normal end) or discarded (a stop).
    void Close_All(bool commit);
    // The channels open now, and the closing of all others (a run closes
    // what it opened and leaves the shell's own, such as a log file).
    std::vector<int> Open_Channels() const;
    // The first file that could not be written whole when committed, by its
    // whole path with the system's reason; empty when every one was.
    std::string Close_All_Except(const std::vector<int>& keep, bool commit);
    // The names of the files written and closed normally since the last
    // Clear_Written: what a run really produced, so a shell keeping results
    // never takes an older run's file for this one's.
    const std::vector<std::string>& Written() const { return written_; }
    void Clear_Written() { written_.clear(); }
    // A file the run wrote outside the channels (Commit_Run_Output).
    void Note_Written(std::string name) { written_.push_back(std::move(name)); }
    ~Run_Files() { Close_All(false); }

private:
    bool Close_Channel(Run_Channel& file, bool commit);
    std::vector<std::string> written_;
    std::string close_reason_;
    std::map<int, std::unique_ptr<Run_Channel>> channels_;
    std::istream null_in_{nullptr};
    std::ostream null_out_{nullptr};
};

// ---- FILE_CODES ------------------------------------------------------------------

enum class File_Status { none, old_file, replace, unknown, append_or_replace };
enum class File_Access { none, read, write, read_write };

struct File_Code_Row {
    int code;
    int channel;          // code 2 opens channel 7 and channel 8
    File_Status status;
    File_Access access;
    const char* used_for;
};

// The rows of the legal codes (-12, -1, 1 to 22, 24 to 26, 1000).
const std::array<File_Code_Row, 28>& FILE_CODES();
// The row of a code; nullptr for an illegal code.
const File_Code_Row* File_Code(int code);

// Opens the file of `code` for `pattern` (0 where none applies); `index` is
// the phase number (1 to 16) of the per-phase names, for code 11 a signed
// selector; `variant` only matters by its presence (code 7: ".msf").
// Failure sets RUN_ERROR and RUN_ERROR_TEXT and opens nothing.
void OPEN_RUN_FILE(Job_State& job, int code, int pattern, int index = 1,
                   std::optional<std::string_view> variant = std::nullopt);
// Closes a channel normally: a file written by the run replaces its target.
void CLOSE_RUN_FILE(Job_State& job, int channel);

// The job code of the control file a user names, when that file is there:
// the name itself when name + ".kvc" is a file (a code may hold points, as
// "MnF2_136.499" does), the name without its ".kvc" (any case) when that
// names the file; none when neither is (the caller's own rule applies).
std::optional<std::string> Existing_Job_Code(std::string_view name);

// The pattern suffix of a call: empty when suffixes are off, "_" alone for
// pattern 0, else "_" and the pattern number.
std::string Pattern_Suffix(bool suffix_on, int pattern);

// A file of fixed name that the run writes (do_fft_Korvel.inf, simann.kvw,
// ...): beside the job, as every file named by the job code.
std::string Beside_The_Job(const Job_State& job, std::string_view name);

// Commits a file the run wrote without a channel and lists it among the
// run's written files, as a channel's file is at its close: a shell keeping
// a series' results finds it there. False (the target untouched) when the
// commit failed.
bool Commit_Run_Output(Job_State& job, LTCX_Files::Output_File& file);

// Before a run replaces the file `name` with an export of the job's name (the
// structure report CIF, the SHELX file): a file there that this program did
// not write, `own` tells, is a user's (the structure file the control file was
// started from) and is kept as name.old; one of an earlier run is simply
// replaced, so .old goes on holding the user's file. A copy that fails stops
// the run, the file untouched.
void Keep_Users_File(Job_State& job, std::string_view name, bool (*own)(std::string_view name));

}  // namespace Korvel
