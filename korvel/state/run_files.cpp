/*
 * Gives the run its numbered channels and decides, from a file code, which names to try on which
 * channel. OPEN_RUN_FILE looks the code up in a fixed table, builds names from the job code, phase
 * and pattern suffix, and attaches the first one that opens. Output goes through a temporary that
 * takes the final name only when the channel is closed with a commit, so a file has to be closed
 * to appear. Failures end up either in the run's error fields or, for files written for the user,
 * as a message after which the run goes on.
 */
#include "state/run_files.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <istream>
#include <ostream>
#include <system_error>
#include <vector>

#include "math/files.hpp"
#include "math/text_files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/string_utilities.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/run_state.hpp"

namespace Korvel {

using LTCX_Format::Fmt_I;
using LTCX_Text::Trimmed;

namespace {

// The error_code overload does not throw: a name that cannot be examined counts as absent, and so
// does a folder. Links are followed, so a link to a regular file counts as existing.
bool File_Exists(const std::string& name) {
    std::error_code ec;
    return std::filesystem::is_regular_file(LTCX_Files::To_Path(name), ec);
}

}  // namespace

// ---- Run_Channel -------------------------------------------------------------------

Run_Channel::Run_Channel(std::string name, Kind kind) : name_(std::move(name)), kind_(kind) {}

// Prepares the channel by its kind. Reading kinds need an existing file, read_write takes the old
// content if there is one, and the writing kinds start their temporary at once. False with an
// empty Reason() means that the file is simply not there.
bool Run_Channel::Open() {
    const auto path = LTCX_Files::To_Path(name_);
    reason_.clear();
    // The system's reason when a stream would not open.
    const auto opened = [this](bool ok) {
        // Streams give no reason of their own, so errno is used; it stays 0 where the library set
        // nothing, and then the reason stays empty.
        if (!ok && errno != 0) reason_ = std::generic_category().message(errno);
        return ok;
    };
    // Cleared first, since a value left by some earlier call would otherwise be reported as the
    // cause of this failure.
    errno = 0;
    switch (kind_) {
        case Kind::read:
        case Kind::update:
            if (!File_Exists(name_)) return false;
            in_.open(path, std::ios::in | std::ios::binary);
            return opened(bool(in_));
        case Kind::read_write:
            // The old content is read; anything written replaces it at close.
            if (File_Exists(name_)) {
                in_.open(path, std::ios::in | std::ios::binary);
                return opened(bool(in_));
            }
            return Start_Output();
        case Kind::write_committed:
        case Kind::write_kept:
            return Start_Output();
    }
    return false;
}

// Called from Open for the writing kinds and from Out at the first write of the others. On failure
// out_ is empty again, so a later Out() makes a fresh attempt.
bool Run_Channel::Start_Output() {
    // A listing, summary or log is followed as it grows under <name>.tmp.
    out_ = std::make_unique<LTCX_Files::Output_File>(LTCX_Files::To_Path(name_), LTCX_Files::System_Disk(),
                                                     std::filesystem::path(), kind_ == Kind::write_kept);
    // The reason has to be taken before the reset, which destroys the object holding it.
    if (!*out_) {
        reason_ = out_->Reason();
        out_.reset();
        return false;
    }
    // Only the user's own earlier file is gone on from: what another user
    // left or linked at the name (the user's private file, a huge sparse
    // file) is never read, and the file starts anew in its place.
    if (std::string why; keep_old_ && !LTCX_Files::Copy_Own_File(LTCX_Files::To_Path(name_), out_->Stream(), why) &&
                         !why.empty())
        note_ = " => " + LTCX_Files::Whole_Path(name_) + " is " + why + ": it is not added to, a new file replaces it";
    return true;
}

// Callers need no null check: without an open input they get a stand-by stream instead of a null
// reference.
std::istream& Run_Channel::In() { return in_.is_open() ? static_cast<std::istream&>(in_) : null_in_; }

std::ostream& Run_Channel::Out() {
    // A channel of kind read never starts an output, so a stray write cannot replace the file
    // being read.
    if (kind_ == Kind::read) return null_out_;
    // An update or read_write channel that was opened on an existing file has no output yet. It is
    // made at the first call here, so a file that is only read is left as it was.
    if (!out_ && !Start_Output()) return null_out_;
    return out_->Stream();
}

// Returns what has been written from byte offset `from` to now, read back from the temporary
// because the final name does not hold it yet. A channel without output, or a negative offset,
// gives an empty text.
std::string Run_Channel::Text_Since(std::streamoff from) {
    if (!out_ || from < 0) return {};
    // Without the flush the text still in the stream's buffer would be missing from the copy read
    // back.
    out_->Stream().flush();
    std::ifstream in(out_->Temporary(), std::ios::binary);
    in.seekg(from);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text;
}

// Returns false only when a commit was tried and failed. A channel that was only read closes with
// true.
bool Run_Channel::Close(bool commit) {
    // The input is released before the commit, which may put the new file at the very name being
    // read.
    if (in_.is_open()) in_.close();
    // Recorded before out_ is reset below, as Close_Channel asks Wrote() after this call.
    wrote_ = out_ != nullptr;
    // The listing and summary are kept even when the caller discards the run's output.
    if (kind_ == Kind::write_kept) commit = true;
    bool ok = true;
    if (out_) {
        if (commit && !out_->Commit()) {
            ok = false;
            reason_ = out_->Reason();
        }
        out_.reset();  // an uncommitted file removes its temporary
    }
    return ok;
}

// ---- Run_Files ---------------------------------------------------------------------

Run_Channel* Run_Files::Find(int channel) {
    auto it = channels_.find(channel);
    return it == channels_.end() ? nullptr : it->second.get();
}

const Run_Channel* Run_Files::Find(int channel) const {
    auto it = channels_.find(channel);
    return it == channels_.end() ? nullptr : it->second.get();
}

std::istream& Run_Files::In(int channel) {
    Run_Channel* c = Find(channel);
    return c ? c->In() : null_in_;
}

std::ostream& Run_Files::Out(int channel) {
    Run_Channel* c = Find(channel);
    return c ? c->Out() : null_out_;
}

// Takes ownership of the file. Whatever the channel held before is committed first, so reusing a
// channel does not lose its output.
void Run_Files::Attach(int channel, std::unique_ptr<Run_Channel> file) {
    Close(channel, true);
    channels_[channel] = std::move(file);
}

// Closing a channel that is not attached counts as success. Pointers from Find and streams from In
// or Out for this channel are invalid afterwards, since the channel object is erased even if the
// commit failed.
bool Run_Files::Close(int channel, bool commit) {
    auto it = channels_.find(channel);
    if (it == channels_.end()) return true;
    const bool ok = Close_Channel(*it->second, commit);
    channels_.erase(it);
    return ok;
}

// The common end of every channel. It keeps the reason of the last close, empty on success,
// because the channel itself is about to be destroyed, and lists the name as written only if
// output was made, asked to be kept and committed.
bool Run_Files::Close_Channel(Run_Channel& file, bool commit) {
    const bool ok = file.Close(commit);
    close_reason_ = ok ? std::string() : file.Reason();
    if (commit && ok && file.Wrote()) written_.push_back(file.Name());
    return ok;
}

// Individual failures are not returned here; Close_All_Except gives them as a list.
void Run_Files::Close_All(bool commit) {
    for (auto& [channel, file] : channels_) Close_Channel(*file, commit);
    channels_.clear();
}

std::vector<int> Run_Files::Open_Channels() const {
    std::vector<int> open;
    for (const auto& [channel, file] : channels_) open.push_back(channel);
    return open;
}

// Closes the channels not named in `keep` and returns the path and reason of each file that could
// not be committed.
std::vector<std::string> Run_Files::Close_All_Except(const std::vector<int>& keep, bool commit) {
    std::vector<std::string> unwritten;
    for (auto it = channels_.begin(); it != channels_.end();) {
        if (std::find(keep.begin(), keep.end(), it->first) != keep.end()) {
            ++it;
            continue;
        }
        // Close_Channel stands first in the condition so that it runs whatever `commit` is; only
        // the report depends on it. The text is built before the erase, while the channel's name
        // still exists.
        if (!Close_Channel(*it->second, commit) && commit)
            unwritten.push_back(LTCX_Files::Whole_Path(it->second->Name()) +
                                (close_reason_.empty() ? std::string() : " (" + close_reason_ + ")"));
        // erase returns the next element; the loop header has no increment of its own, because the
        // erased iterator could not be advanced.
        it = channels_.erase(it);
    }
    return unwritten;
}

// ---- FILE_CODES --------------------------------------------------------------------

const std::array<File_Code_Row, 28>& FILE_CODES() {
    using S = File_Status;
    using A = File_Access;
    // Each row gives code, channel, status, access and purpose. Status and access decide the
    // channel's kind in Channel_Kind, and status also whether a failure ends the run. The channel
    // is the default one; the summary's channel 8 is given by Open_By_Code itself.
    static const std::array<File_Code_Row, 28> rows{{
        {-12, 12, S::unknown, A::read_write, "background or difference curve written after the refinement"},
        {-1, 1, S::old_file, A::read_write, "control file under its .new name"},
        {1, 1, S::old_file, A::read_write, "control file"},
        {2, 7, S::replace, A::write, "listing (channel 7) and summary (channel 8)"},
        {3, 3, S::replace, A::write, "symmetry output of the run set-up"},
        {4, 2, S::append_or_replace, A::write, "parameter output of the run set-up"},
        {5, 4, S::old_file, A::read, "data file of a pattern"},
        {6, 15, S::old_file, A::read_write, "reflection or integrated-intensity file"},
        {7, 9, S::replace, A::read_write, "Fourier reflection file"},
        {8, 10, S::replace, A::write, "reflection output file"},
        {9, 11, S::append_or_replace, A::write, "save output written after the refinement"},
        {10, 16, S::replace, A::write, "reflection list of a phase"},
        {11, 17, S::replace, A::write, "profile file"},
        {12, 12, S::old_file, A::read, "background points of a pattern"},
        {13, 13, S::old_file, A::read, "instrument resolution file of a pattern"},
        {14, 14, S::replace, A::write, ".sim output written after the refinement"},
        {15, 18, S::replace, A::write, "structure-drawing input of a phase"},
        {16, 19, S::replace, A::write, "a new .new file"},
        {17, 21, S::replace, A::write, "SHELX file; Fourier-program input"},
        {18, 22, S::replace, A::write, "atom file of a phase"},
        {19, 23, S::replace, A::write, "phase-contribution file"},
        {20, 24, S::old_file, A::read, "numerical peak profile given by the user"},
        {21, 25, S::old_file, A::read, "intensity corrections"},
        {22, 26, S::replace, A::write, "clustered extracted intensities"},
        {24, 29, S::replace, A::write, "microstructure file of a phase"},
        {25, 31, S::replace, A::write, "charge-flipping program input"},
        {26, 32, S::replace, A::write, "EDMA program input"},
        {1000, 0, S::none, A::none, "switches on per-pattern suffixes"},
    }};
    return rows;
}

// Null for a code without a row, such as 0 or 23; OPEN_RUN_FILE passes that on and it becomes the
// illegal-option error.
const File_Code_Row* File_Code(int code) {
    for (const auto& row : FILE_CODES())
        if (row.code == code) return &row;
    return nullptr;
}

// Returns the job code without its extension, or nothing if no control file is there. The name is
// first tried as a bare code, so \"a.kvc\" means a.kvc.kvc if that file exists and a.kvc only
// otherwise.
std::optional<std::string> Existing_Job_Code(std::string_view name) {
    const std::string given(name);
    if (given.empty()) return std::nullopt;
    if (File_Exists(given + ".kvc")) return given;
    // The run opens <code>.kvc: "job.KVC" names job.kvc where that is there.
    if (given.size() > 4 && LTCX_String_Utilities::L_Case(given.substr(given.size() - 4)) == ".kvc" &&
        File_Exists(given.substr(0, given.size() - 4) + ".kvc"))
        return given.substr(0, given.size() - 4);
    return std::nullopt;
}

std::string Beside_The_Job(const Job_State& job, std::string_view name) {
    return LTCX_Files::Beside_Job(Trimmed(job.shell.CODEFIL[0]), name);
}

// Takes a file that may have failed to open as well as one ready to commit, so both failures give
// the same message and callers need no check of their own. The name is noted as written only after
// the commit.
bool Commit_Run_Output(Job_State& job, LTCX_Files::Output_File& file) {
    if (!file || !file.Commit()) {
        FILE_NOT_WRITTEN(job, " => Error writing file: " + file.Path_And_Reason());
        return false;
    }
    job.run.files.Note_Written(file.Target().string());
    return true;
}

// A file that could not be made is skipped here and reported by Commit_Run_Output.
bool Write_Run_Output(Job_State& job, std::string_view name, std::string_view text) {
    LTCX_Files::Output_File file(LTCX_Files::To_Path(Trimmed(name)));
    if (file) file.Stream().write(text.data(), std::streamsize(text.size()));
    return Commit_Run_Output(job, file);
}

bool Write_Run_Output(Job_State& job, std::string_view name, const std::vector<std::string>& lines) {
    LTCX_Files::Output_File file(LTCX_Files::To_Path(Trimmed(name)));
    if (file)
        for (const std::string& line : lines) file.Stream() << line << '\n';
    return Commit_Run_Output(job, file);
}

std::span<const Output_Kind> Output_Kinds() {
    // Its size follows its rows: a new kind is a row and nothing else.
    static const Output_Kind kinds[] = {
        {"", false, true, ".prf", Series_Save::prf},
        {"", true, true, ".hkl", Series_Save::hkl},
        // Named with the pattern suffix as the reflection files are (its file code).
        {"", true, true, ".mic", Series_Save::mic},
        {"_strain_", true, false, ".str", Series_Save::mic},
        {"_size_", true, false, ".siz", Series_Save::mic},
        {"_", true, false, ".dis", Series_Save::dis},
    };
    return kinds;
}

// With code \"job\", phase 2 and suffix \"_1\" the rows give job_1.prf, job2_1.hkl,
// job_strain_2.str and job_2.dis: the phase comes before the suffix, and each part appears only if
// the kind asks for it.
std::string Output_Name(const Output_Kind& kind, std::string_view code, int phase, std::string_view suffix) {
    std::string name(code);
    if (kind.per_phase) name += kind.infix + std::to_string(phase);
    if (kind.per_pattern) name += suffix;
    return name + kind.extension;
}

// Named after the data file, so the pattern suffix is left out. An empty infix becomes \"_\" to
// keep the phase apart from a name that may end in a digit: data \"scan7\" and phase 2 give
// scan7_2.hkl, not scan72.hkl.
std::string Series_Copy_Name(const Output_Kind& kind, std::string_view data, int phase) {
    std::string name(data);
    if (kind.per_phase) name += (*kind.infix ? std::string(kind.infix) : std::string("_")) + std::to_string(phase);
    return name + kind.extension;
}

// With suffixes on, a pattern below 1 still gives a bare \"_\", so such a file differs in name
// from one made with suffixes off.
std::string Pattern_Suffix(bool suffix_on, int pattern) {
    if (!suffix_on) return "";
    return pattern >= 1 ? "_" + std::to_string(pattern) : "_";
}

// ---- OPEN_RUN_FILE -----------------------------------------------------------------

namespace {

// The listing's code is tested before its status, which alone would make it a write_committed file
// that a discarded run loses. An old file with read_write access becomes `update`: it must exist,
// and is replaced only if something is written.
Run_Channel::Kind Channel_Kind(const File_Code_Row& row) {
    if (row.code == 2) return Run_Channel::Kind::write_kept;
    switch (row.status) {
        case File_Status::old_file:
            return row.access == File_Access::read ? Run_Channel::Kind::read : Run_Channel::Kind::update;
        case File_Status::unknown: return Run_Channel::Kind::read_write;
        default: return Run_Channel::Kind::write_committed;
    }
}

// Lives for one Open_By_Code call. It collects the refusals of all names tried, so that a final
// error can explain why files that do exist were not taken.
class Opener {
public:
    Opener(Job_State& job, const File_Code_Row& row) : job_(job), row_(row) {}

    // Tries one name on the code's channel (or `channel`).
    bool Try(const std::string& name, int channel = 0) {
        if (channel == 0) channel = row_.channel;
        // Set before the attempt, so after a failure they still show the last name and channel
        // tried.
        job_.run.RUN_FILE_NAME = name;
        job_.run.RUN_FILE_CHANNEL = channel;
        // Done before the new file is looked at, so output still pending on the channel is in
        // place under its name when that name is examined. If the attempt then fails, the channel
        // stays closed.
        job_.run.files.Close(channel, true);
        auto file = std::make_unique<Run_Channel>(name, Channel_Kind(row_));
        // Has to precede Open, since Start_Output copies the old content as soon as it has made
        // the new stream.
        if (row_.status == File_Status::append_or_replace) file->Keep_Old_Content();
        job_.run.RUN_FILE_REASON.clear();
        // A file to read that is no text (a folder, a device, UTF-16, a hole
        // after its text) is refused as what it is: read, it gives a line
        // that never ends, lines of no values, or gigabytes of NUL bytes.
        const Run_Channel::Kind kind = Channel_Kind(row_);
        if (kind == Run_Channel::Kind::read || kind == Run_Channel::Kind::update) {
            // A missing file is no refusal: it falls through to Open, which returns false without
            // a reason, and the caller goes on to its next name.
            const std::string why = LTCX_Text_Files::Not_Text(LTCX_Files::To_Path(name), true);
            if (!why.empty() && !LTCX_Text_Files::Not_There(why)) {
                job_.run.RUN_FILE_REASON = why;
                refusals_ += (refusals_.empty() ? "" : "; ") + LTCX_Files::Whole_Path(name) + " " + why;
                return false;
            }
        }
        if (!file->Open()) {
            job_.run.RUN_FILE_REASON = file->Reason();
            return false;
        }
        if (!file->Note().empty()) WRITE_MESSAGE(job_, file->Note());
        // Only an opened file is attached, so a channel found in Run_Files is always one whose
        // Open succeeded.
        job_.run.files.Attach(channel, std::move(file));
        return true;
    }

    // The error of the codes with their own message, whole: it names the
    // file, and the names tried that are no text, with what they are.
    void Fail(std::string text) {
        job_.run.RUN_ERROR = true;
        job_.run.RUN_ERROR_TEXT = std::string(Trimmed(text)) + (refusals_.empty() ? "" : " (" + refusals_ + ")");
    }

private:
    Job_State& job_;
    const File_Code_Row& row_;
    std::string refusals_;
};

// " Unit:NN" of a table's channel; nothing for a channel the table does not
// give (a scene's, above 100, would show as asterisks).
std::string Unit_Text(int channel) {
    // The listing's row carries channel 7 only, so the summary's channel 8 is matched through code
    // 2.
    for (const auto& row : FILE_CODES())
        if (row.channel == channel || (row.code == 2 && channel == 8)) return " Unit:" + Fmt_I(channel, 2);
    return {};
}

// A file the run writes for the user (any row but the listing's that makes
// or replaces a file): one that cannot be made does not end the run.
bool Is_Output(const File_Code_Row& row) {
    return row.code != 2 && (row.status == File_Status::replace || row.status == File_Status::append_or_replace ||
                             row.status == File_Status::unknown);
}

void Open_By_Code(Job_State& job, const File_Code_Row* row, int code, int pattern, int index,
                  std::optional<std::string_view> variant);

}  // namespace

// Opens the file of a code and reports failure through the run's error fields, not a return value.
// For output files a new error is turned into a message and the fields are restored, so the run
// continues without that file.
void OPEN_RUN_FILE(Job_State& job, int code, int pattern, int index, std::optional<std::string_view> variant) {
    Run_State& run = job.run;
    // Handled before the table's names come into play: it opens nothing and only switches the
    // suffixes on for the calls that follow.
    if (code == 1000) {
        run.PATTERN_SUFFIX_ON = true;
        return;
    }
    const File_Code_Row* row = File_Code(code);
    // Saved before the attempt, because an error raised earlier must survive and must not be
    // mistaken for one of this file.
    const bool error_before = run.RUN_ERROR;
    const std::string text_before = run.RUN_ERROR_TEXT;
    Open_By_Code(job, row, code, pattern, index, variant);
    if (row == nullptr || !Is_Output(*row) || !run.RUN_ERROR || error_before) return;
    // Named with its reason; the channel stays closed and writes nowhere.
    FILE_NOT_WRITTEN(job, run.RUN_ERROR_TEXT);
    run.RUN_ERROR = error_before;
    run.RUN_ERROR_TEXT = text_before;
}

namespace {

void Open_By_Code(Job_State& job, const File_Code_Row* row, int code, int pattern, int index,
                  std::optional<std::string_view> variant) {
    Run_State& run = job.run;
    // Set even when the code turns out to be illegal, and used by every name below through `sfx`.
    run.PATTERN_SUFFIX = Pattern_Suffix(run.PATTERN_SUFFIX_ON, pattern);
    if (row == nullptr) {
        run.RUN_ERROR = true;
        run.RUN_ERROR_TEXT = " => Illegal option nopf:" + std::to_string(code);
        return;
    }

    Shell_State& shell = job.shell;
    // Element 0 of CODEFIL is the job's own code and patterns start at 1. Outside 1..npatt the
    // pattern's name and extension stay empty instead of being read past the end.
    const bool has_pattern = pattern >= 1 && pattern <= job.npatt;
    const std::string c(Trimmed(shell.CODEFIL[0]));
    const std::string pat = has_pattern ? std::string(Trimmed(shell.CODEFIL[std::size_t(pattern)])) : "";
    const std::string ext = has_pattern ? std::string(Trimmed(shell.DATA_EXT[std::size_t(pattern)])) : "";
    const std::string& sfx = run.PATTERN_SUFFIX;
    // An index that is no phase number adds nothing to the name, so phase files then fall back to
    // the plain job name.
    const std::string k = index >= 1 && index <= NPHT ? std::to_string(index) : "";

    Opener open(job, *row);
    switch (code) {
        case -12:
            // This row is read_write, so a missing first file is created. The pattern's own name
            // is reached only if the first can be neither opened nor made.
            if (!open.Try(c + sfx + ".bac") && !open.Try(pat + ".bac"))
                open.Fail(" => Error opening a BAC-file: " + pat + ".bac");
            return;
        case -1: if (!open.Try(c + ".new")) OPEN_ERROR_TEXT(job, row->channel); return;
        case 1: if (!open.Try(c + ".kvc")) OPEN_ERROR_TEXT(job, row->channel); return;
        case 2:
            // The listing is reported like any other file that cannot be opened.
            if (!open.Try(c + ".out", 7)) {
                OPEN_ERROR_TEXT(job, 7);
                return;
            }
            if (!open.Try(c + ".sum", 8)) OPEN_ERROR_TEXT(job, 8);
            return;
        case 3: if (!open.Try(c + ".sym")) OPEN_ERROR_TEXT(job, row->channel); return;
        case 4: if (!open.Try(c + ".rpa")) OPEN_ERROR_TEXT(job, row->channel); return;
        case 5: {
            if (!has_pattern) {
                open.Fail(" ==> Error opening file CODEFIL.DAT(UXD,ACQ,CSV,UDF,JCP,XRDML) with CODEFIL=  Unit:" +
                          Fmt_I(row->channel, 2));
                return;
            }
            std::string& data_ext = shell.DATA_EXT[std::size_t(pattern)];
            // `data_ext` refers to the stored extension while `ext` is a copy of its old value.
            // The stored one follows each attempt, so after success it names the file really
            // opened: for \"scan\" without an extension, scan.dat is tried, then scan.uxd, which
            // leaves \".uxd\".
            if (ext.empty()) data_ext = ".dat";
            if (open.Try(pat + (ext.empty() ? std::string(".dat") : ext))) return;
            for (const char* e : {".uxd", ".acq", ".csv", ".udf", ".jcp", ".xrdml"}) {
                data_ext = e;
                if (open.Try(pat + e)) return;
            }
            open.Fail(" ==> Error opening file CODEFIL.DAT(UXD,ACQ,CSV,UDF,JCP,XRDML) with CODEFIL=" +
                      (pat.empty() ? std::string(" ") : pat) + " Unit:" + Fmt_I(row->channel, 2) + " (" +
                      LTCX_Files::Whole_Path(pat + (ext.empty() ? std::string(".dat") : ext)) +
                      " and the other extensions)");
            return;
        }
        case 6: {
            // For job \"job\", phase 2, suffix \"_1\" and pattern file \"scan\" the order is
            // job2_1.hkl, scan_1.int, hkl2_1.hkl, job2_1.int. A pattern of integrated data starts
            // with its own data file instead.
            const bool own_data = has_pattern && shell.INTEGRATED_DATA[std::size_t(pattern)];
            const std::vector<std::string> names{own_data ? pat + ext : c + k + sfx + ".hkl", pat + sfx + ".int",
                                                 "hkl" + k + sfx + ".hkl", c + k + sfx + ".int"};
            run.HKL_FALLBACK_USED = 0;
            for (std::size_t i = 0; i < names.size(); ++i) {
                // Set for any name after the first. Code 10 reads it later to choose the name of
                // the reflection list, so it must be reset to 0 at each opening here.
                if (i > 0) run.HKL_FALLBACK_USED = 1;
                if (open.Try(names[i])) return;
            }
            // Names every file that was tried, by its whole path.
            std::string text = " => Error opening a (hkl)-file: ";
            for (std::size_t i = 0; i < names.size(); ++i) text += (i ? "," : "") + LTCX_Files::Whole_Path(names[i]);
            open.Fail(text + " Unit:" + Fmt_I(row->channel, 2));
            return;
        }
        case 7:
            // Only the presence of `variant` counts here, not its text.
            if (!open.Try(c + sfx + (variant ? ".msf" : ".fou"))) OPEN_ERROR_TEXT(job, row->channel);
            return;
        case 8: if (!open.Try(c + sfx + ".hkl")) OPEN_ERROR_TEXT(job, row->channel); return;
        case 9: if (!open.Try(c + ".sav")) OPEN_ERROR_TEXT(job, row->channel); return;
        case 10: {
            // Depends on the last opening by code 6: after a fallback the list is named
            // hkl_out2_1.hkl, otherwise job2_1.hkl, for phase 2 and suffix \"_1\". A kept control
            // file adds \".new\" to either.
            const std::string name = (run.HKL_FALLBACK_USED == 1 ? "hkl_out" + k + sfx + ".hkl" : c + k + sfx + ".hkl") +
                                     (run.CONTROL_FILE_KEPT ? ".new" : "");
            if (!open.Try(name)) OPEN_ERROR_TEXT(job, row->channel);
            return;
        }
        case 11: {
            // Only an index of -2 or below adds a number: -3 gives job3.prf with suffixes off,
            // while -1, 0 and positive values give job.prf.
            const std::string number = index <= -2 ? std::to_string(-index) : "";
            if (!open.Try(c + sfx + number + ".prf")) OPEN_ERROR_TEXT(job, row->channel);
            return;
        }
        case 12: {
            const std::string first = c + sfx + ".bac", second = pat + ".bac";
            // Unlike code -12, the choice is made by existence: if the first file is there but is
            // refused, the second is not tried.
            const bool found = File_Exists(first) ? open.Try(first) : File_Exists(second) && open.Try(second);
            if (!found) open.Fail(" => Error opening a BAC-file: " + first + "   - or - " + second);
            return;
        }
        case 13: {
            const std::string name = has_pattern ? std::string(Trimmed(shell.IRF_FILE_NAME[std::size_t(pattern)])) : "";
            if (!open.Try(name)) {
                std::string text = "Error opening Instrumental Resolution File: " +
                                   (name.empty() ? "no file is named for pattern #" + std::to_string(pattern) : name);
                run.RUN_ERROR = true;
                run.RUN_ERROR_TEXT = text;
            }
            return;
        }
        case 14: if (!open.Try(c + ".sim")) OPEN_ERROR_TEXT(job, row->channel); return;
        case 15: if (!open.Try(c + k + ".sch")) OPEN_ERROR_TEXT(job, row->channel); return;
        case 16: if (!open.Try(c + ".new")) OPEN_ERROR_TEXT(job, row->channel); return;
        case 17:
            // Pattern 0 selects the .ins file, which takes no suffix; any other value selects the
            // .inp file.
            if (!open.Try(pattern == 0 ? c + ".ins" : c + sfx + ".inp")) OPEN_ERROR_TEXT(job, row->channel);
            return;
        case 18: if (!open.Try(c + k + ".atm")) OPEN_ERROR_TEXT(job, row->channel); return;
        case 19: if (!open.Try(c + k + sfx + ".sub")) OPEN_ERROR_TEXT(job, row->channel); return;
        case 20:
            // The job's own file wins over the shared global.shp, which is looked for under that
            // plain name.
            if (!open.Try(c + ".shp") && !open.Try("global.shp")) OPEN_ERROR_TEXT(job, row->channel);
            return;
        case 21:
            if (!open.Try(c + sfx + ".cor") && !open.Try("cor" + sfx + ".cor")) OPEN_ERROR_TEXT(job, row->channel);
            return;
        case 22:
            // The suffix is added only from pattern 2 on, so pattern 1 has the same name whether
            // suffixes are on or off.
            if (!open.Try(pattern >= 2 ? c + k + sfx + "_cltr.int" : c + k + "_cltr.int"))
                OPEN_ERROR_TEXT(job, row->channel);
            return;
        case 24: if (!open.Try(c + k + sfx + ".mic")) OPEN_ERROR_TEXT(job, row->channel); return;
        case 25: if (!open.Try(c + ".spf")) OPEN_ERROR_TEXT(job, row->channel); return;
        // A fixed name, but beside the job as every other file of the run.
        case 26: if (!open.Try(LTCX_Files::Beside_Job(c, "edma.input"))) OPEN_ERROR_TEXT(job, row->channel); return;
        // Each code of the table except 1000, which OPEN_RUN_FILE handles itself, has a case
        // above. A new row without one would open nothing and raise no error.
        default: break;
    }
}

}  // namespace

// For channels whose name the caller gives, outside the table. The new file is opened before
// Attach closes the old one, so on failure the channel keeps what it had.
bool Open_Run_Output(Job_State& job, int channel, const std::string& name) {
    auto file = std::make_unique<Run_Channel>(name, Run_Channel::Kind::write_committed);
    if (!file->Open()) {
        FILE_NOT_WRITTEN(job, " => Error opening file: " + LTCX_Files::Whole_Path(name) +
                                  (file->Reason().empty() ? std::string() : " (" + file->Reason() + ")"));
        return false;
    }
    job.run.files.Attach(channel, std::move(file));
    return true;
}

void CLOSE_RUN_FILE(Job_State& job, int channel) {
    Run_Channel* file = job.run.files.Find(channel);
    if (file == nullptr) return;
    // Copied, since Close destroys the channel and the message below still needs the name.
    const std::string name = file->Name();
    if (!job.run.files.Close(channel, true)) {
        // The unit only where it is one of the table's (a scene's own channel is none).
        std::string text = " => Error writing file: " + LTCX_Files::Whole_Path(name) + Unit_Text(channel);
        const std::string& reason = job.run.files.Close_Reason();
        if (!reason.empty()) text += " (" + reason + ")";
        FILE_NOT_WRITTEN(job, text);
    }
}

// True means that the caller may write `name`; false means that a message has been given and it
// must not. A regular file that `own` does not recognise as the program's is first kept under a
// backup name.
bool Keep_Users_File(Job_State& job, std::string_view name, bool (*own)(std::string_view name)) {
    std::error_code ec;
    const auto path = LTCX_Files::To_Path(name);
    // symlink_status does not follow links, so a link is judged as a link and not by its target.
    // With the error code nothing is thrown, and a path that cannot be examined counts as absent.
    const auto status = std::filesystem::symlink_status(path, ec);
    if (!std::filesystem::exists(status) || std::filesystem::is_symlink(status)) return true;
    // A pipe or a device another user left there holds nothing to keep: the
    // new file replaces it. Only a folder stands in the way.
    if (std::filesystem::is_directory(status)) {
        FILE_NOT_WRITTEN(job, " => Error writing file: " + LTCX_Files::Whole_Path(name) + " (" +
                                  std::make_error_code(std::errc::is_a_directory).message() + ")");
        return false;
    }
    if (!std::filesystem::is_regular_file(status)) return true;
    if (own(name)) return true;
    const auto old = LTCX_Files::Backup_Name(path);
    std::string why;
    // If the backup cannot be made the answer is false: the user's file stays and the new one is
    // given up.
    if (LTCX_Files::Keep_Previous(path, why, old)) return true;
    FILE_NOT_WRITTEN(job, " => Error keeping the previous file as: " + old.string() + ": " + why + "; " +
                              LTCX_Files::Whole_Path(name) + " is not written");
    return false;
}

}  // namespace Korvel
