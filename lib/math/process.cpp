/*
 * Launches child processes with posix_spawnp from a plain argument list, tracks them until they
 * are reaped, and locates the suite's programs and data relative to the running executable.
 * Start_Program resolves argv[0] through Find_Program, spawns, then either waits, or files the pid
 * in one of two mutex-guarded lists. Pids in the unwaited list are reaped at a later start and
 * their status is dropped; pids in the polled list are collected by Check_Ended, which reports how
 * they ended. A start that fails sets the module error state and fills the result's message, with
 * Program_Places adding the folders searched.
 */
#include "math/process.hpp"

#include "math/fixed_text.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

extern char** environ;

namespace LTCX_Process {

namespace {

// Children started without waiting; reaped when they have ended, at the
// next start, so that a long GUI session does not collect zombies.
std::mutex unwaited_mutex;
std::vector<pid_t> unwaited;

// Asks for each listed pid by itself, because waitpid(-1) would also collect polled children and
// lose the exit codes Check_Ended needs. ECHILD means the pid is no longer a child to wait for, so
// it is dropped too.
void Reap_Finished() {
    std::lock_guard lock(unwaited_mutex);
    for (std::size_t k = 0; k < unwaited.size();) {
        int status = 0;
        const pid_t r = ::waitpid(unwaited[k], &status, WNOHANG);
        if (r == unwaited[k] || (r < 0 && errno == ECHILD)) {
            // The last entry fills the gap, so k stays put and the moved pid is examined next.
            unwaited[k] = unwaited.back();
            unwaited.pop_back();
        } else {
            ++k;
        }
    }
}

// Children started with Wait_Mode::Poll, with their program names; only
// Check_Ended collects them, so their exit codes are never lost.
std::mutex polled_mutex;
std::vector<std::pair<long, std::string>> polled;

// Decodes a raw waitpid status. After a signal, exited stays false and exit_code stays -1, so
// callers must test exited before trusting the code.
void Fill_Status(Process_Result& result, const std::string& name, int status) {
    if (WIFEXITED(status)) {
        result.exited = true;
        result.exit_code = WEXITSTATUS(status);
        result.message = name + " ended with exit code " + std::to_string(result.exit_code);
    } else if (WIFSIGNALED(status)) {
        result.message = name + " was ended by signal " + std::to_string(WTERMSIG(status));
    }
}

namespace fs = std::filesystem;

// The regular-file test matters because folders usually carry the execute bit and would pass
// access alone.
bool Is_Program(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0;
}

fs::path Running_Program() {
    std::error_code ec;
    fs::path self = fs::canonical("/proc/self/exe", ec);
    return ec ? fs::path() : self;
}

bool Holds_Suite_Data(const fs::path& folder) {
    std::error_code ec;
    return fs::is_regular_file(folder / "Docs" / "magnetic_data.txt", ec) ||
           fs::is_regular_file(folder / "data.sfc", ec);
}

// Works on a copy of the caller's result, so fields already set survive: a failed wait still
// reports started and the pid.
Process_Result Fail(Process_Result r, std::string text) {
    r.message = std::move(text);
    LTCX_Error::Set_Error(ERR_Process, ERR_Process_Mess, r.message);
    return r;
}

}  // namespace

Process_Result Start_Program(const std::vector<std::string>& argv, Wait_Mode wait, const std::string& stdout_file,
                             const std::string& working_folder) {
    Process_Result result;
    Reap_Finished();
    if (argv.empty() || argv[0].empty()) return Fail(result, "No program given to start");
    const bool change_folder = !working_folder.empty();
    if (change_folder) {
        // Checked before spawning because a failed chdir in the child comes back as a bare error
        // number, and ENOENT would read as a missing program.
        struct stat st{};
        if (::stat(working_folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return Fail(result, "Cannot start the program " + argv[0] + ": no folder " + working_folder);
    }
    // The child changes folder before its exec: a relative path with a
    // folder in it must still name the caller's program.
    std::string program = Find_Program(argv[0]);
    // Called from /home/u, "tools/x" becomes "/home/u/tools/x". A bare name is left alone so that
    // posix_spawnp still searches PATH for it.
    if (change_folder && program.find('/') != std::string::npos && program[0] != '/') {
        char here[4096];
        if (::getcwd(here, sizeof here)) program = std::string(here) + "/" + program;
    }

    // These pointers borrow the text of program and argv, so neither may change before
    // posix_spawnp returns. The list must end with a null pointer.
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    args.push_back(const_cast<char*>(program.c_str()));
    for (std::size_t k = 1; k < argv.size(); ++k) args.push_back(const_cast<char*>(argv[k].c_str()));
    args.push_back(nullptr);

    pid_t pid = 0;
    int out_fd = -1;
    posix_spawn_file_actions_t actions;
    const bool redirect = !stdout_file.empty();
    const bool with_actions = redirect || change_folder;
    if (with_actions) ::posix_spawn_file_actions_init(&actions);
    // The open happens in this process, before the child changes folder, so a relative stdout_file
    // is taken from the caller's folder.
    if (redirect) {
        // Opened here, so that a file that cannot be made is reported before
        // anything starts; O_EXCL leaves an existing file alone.
        out_fd = ::open(stdout_file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (out_fd < 0) {
            ::posix_spawn_file_actions_destroy(&actions);
            return Fail(result, "Cannot create the output file " + stdout_file + ": " + std::strerror(errno));
        }
        ::posix_spawn_file_actions_adddup2(&actions, out_fd, STDOUT_FILENO);
    }
    // posix_spawnp reports a failed exec (missing or non-executable program)
    // as its own return value, so the caller learns it here.
    if (change_folder) ::posix_spawn_file_actions_addchdir_np(&actions, working_folder.c_str());
    const int rc = ::posix_spawnp(&pid, args[0], with_actions ? &actions : nullptr, nullptr, args.data(), environ);
    if (with_actions) ::posix_spawn_file_actions_destroy(&actions);
    // The child has its own copy on standard output; this one would otherwise stay open in the
    // caller.
    if (redirect) ::close(out_fd);
    // posix_spawnp returns the error number itself instead of setting errno. The searched places
    // are added only for the two errors that a wrong location can explain.
    if (rc != 0)
        return Fail(result, "Cannot start the program " + argv[0] + ": " + std::strerror(rc) +
                                (rc == ENOENT || rc == EACCES ? " (" + Program_Places(argv[0]) + ")" : ""));
    result.started = true;
    result.pid = pid;

    if (wait == Wait_Mode::No_Wait) {
        std::lock_guard lock(unwaited_mutex);
        unwaited.push_back(pid);
        return result;
    }
    if (wait == Wait_Mode::Poll) {
        std::lock_guard lock(polled_mutex);
        polled.push_back({pid, argv[0]});
        return result;
    }
    int status = 0;
    pid_t r;
    // A signal handler can interrupt the wait while the child is still running, so EINTR means
    // wait again.
    do {
        r = ::waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    if (r < 0) return Fail(result, "Lost the program " + argv[0] + ": " + std::strerror(errno));
    Fill_Status(result, argv[0], status);
    return result;
}

// The lock is held from lookup to erase, so two threads cannot collect the same child; WNOHANG
// keeps that short. While the child runs, result is left untouched. The call that returns true
// also removes the entry, so asking again for that pid gives the "No started program" error.
bool Check_Ended(long pid, Process_Result& result) {
    std::string name;
    {
        std::lock_guard lock(polled_mutex);
        auto it = std::find_if(polled.begin(), polled.end(), [pid](const auto& p) { return p.first == pid; });
        // Returning true here lets a caller that loops until the program has ended stop.
        if (it == polled.end()) {
            Process_Result none;
            none.pid = pid;
            result = Fail(none, "No started program with process id " + std::to_string(pid) + " to wait for");
            return true;
        }
        name = it->second;
        int status = 0;
        pid_t r;
        do {
            r = ::waitpid(pid_t(pid), &status, WNOHANG);
        } while (r < 0 && errno == EINTR);
        if (r == 0) return false;
        polled.erase(it);
        result = Process_Result{};
        result.started = true;
        result.pid = pid;
        if (r < 0) {
            result.message = "Lost the program " + name + ": " + std::strerror(errno);
            LTCX_Error::Set_Error(ERR_Process, ERR_Process_Mess, result.message);
            return true;
        }
        Fill_Status(result, name, status);
    }
    return true;
}

std::string Program_Folder() { return Running_Program().parent_path().string(); }

namespace {

// The folders Find_Program searches before PATH, in its order.
std::vector<fs::path> Suite_Program_Folders() {
    const fs::path self = Running_Program();
    if (self.empty()) return {};
    const fs::path here = self.parent_path();
    std::vector<fs::path> folders{here};
    // The build's folder of every program holds links to them, in the
    // build's top folder: one level above build/<program>/<program>, two
    // above build/korvel/gui/wkv2k. A program that is not linked there (a
    // test program) keeps to its own folder and PATH, so what it starts is
    // only what its caller put there.
    std::error_code ec;
    for (fs::path up = here.parent_path(); !up.empty(); up = up.parent_path()) {
        const fs::path every = up / "bin";
        // equivalent compares file identity through links, so an unrelated file of the same name
        // does not qualify. The first test avoids listing the program's own folder twice.
        if (every != here && fs::equivalent(every / self.filename(), self, ec)) {
            folders.push_back(every);
            break;
        }
        // The root is its own parent, so the loop's empty-path test alone would never end there.
        if (up == up.parent_path()) break;
    }
    return folders;
}

}  // namespace

// A hit is returned with its folder, and the '/' in it keeps posix_spawnp from searching PATH.
std::string Find_Program(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos) return name;
    for (const fs::path& folder : Suite_Program_Folders())
        if (Is_Program(folder / name)) return (folder / name).string();
    return name;
}

std::string Program_Places(const std::string& name) {
    if (name.find('/') != std::string::npos) return "looked for " + name + " there only";
    std::string places = "looked for " + name;
    const std::vector<fs::path> folders = Suite_Program_Folders();
    for (std::size_t k = 0; k < folders.size(); ++k) places += (k ? ", " : " in ") + folders[k].string();
    const char* path = std::getenv("PATH");
    if (path && *path) return places + (folders.empty() ? " on PATH (" : ", then on PATH (") + path + ")";
    return places + (folders.empty() ? " in " : ", then in ") + "the system's own folders (PATH is not set)";
}

// in_word is kept apart from the text so that a quoted empty string still yields a word, while
// runs of blanks yield none. Quotes join with adjacent text: a"b c"d is the single word ab cd.
// Inside one kind of quote the other is literal, and an unclosed quote takes the rest of the
// setting.
std::vector<std::string> Setting_Words(std::string_view setting) {
    std::vector<std::string> words;
    std::string word;
    bool in_word = false;
    char quote = 0;
    for (const char c : setting) {
        if (quote) {
            if (c == quote) quote = 0;
            else word += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
            in_word = true;
        } else if (c == ' ' || c == '\t') {
            if (in_word) words.push_back(word);
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_word) words.push_back(word);
    return words;
}

// With terminal {xterm, -e} and command {tabrell, job}, the result is xterm, -e, env, the path
// found for tabrell, job.
std::vector<std::string> In_Terminal(const std::vector<std::string>& terminal, std::vector<std::string> command,
                                     bool windows) {
    if (!command.empty()) command[0] = Find_Program(command[0]);
    std::vector<std::string> argv = terminal;
    if (!argv.empty() && !command.empty() && !windows) argv.push_back("env");
    argv.insert(argv.end(), command.begin(), command.end());
    return argv;
}

std::string Suite_Data_Folder() {
    // A non-blank KORVEL is returned without checking that the folder holds the data, and no
    // search follows.
    if (const char* k = std::getenv("KORVEL"); k && !LTCX_Text::Stripped(k).empty())
        return std::string(LTCX_Text::Stripped(k));
    fs::path folder = Running_Program().parent_path();
    // Looks at up to five folders, the program's own and four above, trying data before
    // share/korvel at each level.
    for (int up = 0; up <= 4 && !folder.empty(); ++up) {
        for (const fs::path& c : {folder / "data", folder / "share" / "korvel"})
            if (Holds_Suite_Data(c)) return c.string();
        if (folder == folder.parent_path()) break;
        folder = folder.parent_path();
    }
    return {};
}

// The names and the depth are spelled out again here, so they must change together with
// Holds_Suite_Data and Suite_Data_Folder. The wording fits only after an empty answer, since a
// non-blank KORVEL never gives one.
std::string Suite_Data_Places() {
    const std::string here = Program_Folder();
    return "KORVEL is not set, and no folder data/ or share/korvel/ holding Docs/magnetic_data.txt or data.sfc "
           "is in " + (here.empty() ? std::string("the program's folder") : here) +
           " or up to four folders above it (the build's data/, an install's share/korvel/)";
}

}  // namespace LTCX_Process
