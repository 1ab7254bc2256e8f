#include "math/process.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

extern char** environ;

namespace LTCX_Process {

namespace {

// Children started without waiting; reaped when they have ended, at the
// next start, so that a long GUI session does not collect zombies.
std::mutex unwaited_mutex;
std::vector<pid_t> unwaited;

void Reap_Finished() {
    std::lock_guard lock(unwaited_mutex);
    for (std::size_t k = 0; k < unwaited.size();) {
        int status = 0;
        const pid_t r = ::waitpid(unwaited[k], &status, WNOHANG);
        if (r == unwaited[k] || (r < 0 && errno == ECHILD)) {
            unwaited[k] = unwaited.back();
            unwaited.pop_back();
        } else {
            ++k;
        }
    }
}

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
        struct stat st{};
        if (::stat(working_folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return Fail(result, "Cannot start the program " + argv[0] + ": no folder " + working_folder);
    }
    // The child changes folder before its exec: a relative path with a
    // folder in it must still name the caller's program.
    std::string program = argv[0];
    if (change_folder && program.find('/') != std::string::npos && program[0] != '/') {
        char here[4096];
        if (::getcwd(here, sizeof here)) program = std::string(here) + "/" + program;
    }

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
    if (redirect) ::close(out_fd);
    if (rc != 0) return Fail(result, "Cannot start the program " + argv[0] + ": " + std::strerror(rc));
    result.started = true;
    result.pid = pid;

    if (wait == Wait_Mode::No_Wait) {
        std::lock_guard lock(unwaited_mutex);
        unwaited.push_back(pid);
        return result;
    }
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    if (r < 0) return Fail(result, "Lost the program " + argv[0] + ": " + std::strerror(errno));
    if (WIFEXITED(status)) {
        result.exited = true;
        result.exit_code = WEXITSTATUS(status);
        result.message = argv[0] + " ended with exit code " + std::to_string(result.exit_code);
    } else if (WIFSIGNALED(status)) {
        result.message = argv[0] + " was ended by signal " + std::to_string(WTERMSIG(status));
    }
    return result;
}

}  // namespace LTCX_Process
