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
// listing and the summary go the same way, but are put in place however the
// run ends, so a failed run's listing holds its error; only a killed run
// leaves the earlier one. While the run goes they grow as <name>.tmp, which
// a user may follow. An output that cannot be opened or completed is
// named with its reason among the run's unwritten files: the run goes on
// with its other files and ends failed.
#pragma once

#include <array>
#include <fstream>
#include <istream>
#include <ostream>
#include <map>
#include <memory>
#include <optional>
#include <span>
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
    // file is made. write_committed: a new content that replaces the file at
    // a normal close. write_kept: the same, put in place at any close (the
    // listing, the summary, a log: a failed run's messages are its record).
    enum class Kind { read, update, read_write, write_committed, write_kept };
    Run_Channel(std::string name, Kind kind);
    bool Open();                       // false when the file cannot be opened
    std::istream& In();                // the file as it was when opened
    std::ostream& Out();               // what this run writes
    bool Close(bool commit);           // commit: the new content replaces the file
    const std::string& Name() const { return name_; }
    Kind Mode() const { return kind_; }
    void Keep_Old_Content() { keep_old_ = true; }  // append: start from the old content
    bool Wrote() const { return wrote_; }          // after Close: it had something to write
    // What this run has written to the file so far (a log read back while
    // it is written); empty for a file not written.
    std::string Text_Since(std::streamoff from);
    // Why the last Open or Close failed, as the system said it ("Permission
    // denied"); blank when it gave no reason.
    const std::string& Reason() const { return reason_; }
    // What the listing should say of an opening that went otherwise than
    // asked (an earlier file not gone on from); blank else.
    const std::string& Note() const { return note_; }

private:
    std::string name_;
    Kind kind_;
    bool keep_old_ = false;
    std::string note_;
    bool wrote_ = false;
    std::string reason_;
    std::ifstream in_;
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
    // Every file that could not be written whole when committed, by its
    // whole path with the system's reason; empty when every one was.
    std::vector<std::string> Close_All_Except(const std::vector<int>& keep, bool commit);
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
// One that cannot is named with its reason among the run's unwritten files
// (FILE_NOT_WRITTEN); the run goes on.
void CLOSE_RUN_FILE(Job_State& job, int channel);

// A new file of the run on a channel of its own (not one of the table's):
// false, the file named with its reason among the run's unwritten files,
// when it cannot be made; the channel then writes nowhere.
bool Open_Run_Output(Job_State& job, int channel, const std::string& name);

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

// Every whole output file of a run that is not written on a channel ends
// here: committed (complete, renamed over its target, the target's mode
// kept) and listed among the run's written files, as a channel's file is at
// its close, so a shell keeping a series' results finds it there. A file
// that could not be made or completed is named with its whole path and the
// system's reason among the run's unwritten files (FILE_NOT_WRITTEN), the
// target untouched: false, and the run goes on with its other files and
// ends failed.
bool Commit_Run_Output(Job_State& job, LTCX_Files::Output_File& file);
// The whole text (or the lines, each ended) as the file `name`, through
// Commit_Run_Output.
bool Write_Run_Output(Job_State& job, std::string_view name, std::string_view text);
bool Write_Run_Output(Job_State& job, std::string_view name, const std::vector<std::string>& lines);

// ---- Output kinds kept by a series ---------------------------------------------------

// Which of a series' save options keeps a kind of output.
enum class Series_Save { prf, hkl, mic, dis };

// A kind of file a run writes that a series keeps under the name of each
// data file: the run names it code + infix + phase + suffix + extension (the
// phase for a file of each phase, the pattern suffix where `per_pattern`),
// the copy data + infix + phase + extension ("_" for a blank infix before a
// phase). In a series of several patterns a per-pattern kind is kept for
// each pattern, under that pattern's data file; the others as in a single
// one. A new kind a series keeps is one row of Output_Kinds (run_files.cpp).
struct Output_Kind {
    const char* infix;
    bool per_phase, per_pattern;
    const char* extension;
    Series_Save save;
};
std::span<const Output_Kind> Output_Kinds();
// The run's name of a kind (phase 0 for none), and the series' copy.
std::string Output_Name(const Output_Kind& kind, std::string_view code, int phase, std::string_view suffix);
std::string Series_Copy_Name(const Output_Kind& kind, std::string_view data, int phase);

// Before a run replaces the file `name` with an export of the job's name (the
// structure report CIF, the SHELX file): a file there that this program did
// not write, `own` tells, is a user's (the structure file the control file was
// started from) and is kept as name.old; one of an earlier run is simply
// replaced, so .old goes on holding the user's file. A link there is no
// user's file (the new file replaces the link, never what it names), nor a
// pipe or a device. False when the file must not be written: the copy
// failed, or the name is a folder; the file is then named with its reason
// among the run's unwritten files and left as it was.
bool Keep_Users_File(Job_State& job, std::string_view name, bool (*own)(std::string_view name));

}  // namespace Korvel
