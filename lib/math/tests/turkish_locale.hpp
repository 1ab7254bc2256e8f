// A Turkish locale for the tests of file text read under the user's locale:
// under tr_TR the C library's toupper('i') is 'i' (UTF-8) or 0xDD
// (ISO-8859-9), so keywords compared through it are lost. The locale is made
// once by localedef in the process's scratch folder (LOCPATH), so none needs
// installing; localedef runs with standard input closed and a time limit.
#pragma once

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "math/tests/process_scratch.hpp"

namespace LTCX_Testing {

// The locale's name for setlocale ("tr_TR.UTF-8", "tr_TR.ISO-8859-9"), or
// blank when it cannot be made here (no localedef, no locale sources).
inline std::string Turkish_Locale(const std::string& charmap) {
    const std::string name = "tr_TR." + charmap;
    const std::filesystem::path folder = Scratch_Path("locales");
    std::filesystem::create_directories(folder);
    if (!std::filesystem::exists(folder / name)) {
        const pid_t child = ::fork();
        if (child == 0) {
            const int none = ::open("/dev/null", O_RDWR);
            ::dup2(none, 0), ::dup2(none, 1), ::dup2(none, 2);
            ::alarm(120);
            const std::string target = (folder / name).string();
            ::execlp("localedef", "localedef", "-i", "tr_TR", "-f", charmap.c_str(), target.c_str(), (char*)nullptr);
            ::_exit(127);
        }
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child || !std::filesystem::exists(folder / name)) return {};
    }
    ::setenv("LOCPATH", folder.c_str(), 1);
    // Made and Turkish: its upper case of i is not I.
    const char* kept = std::setlocale(LC_ALL, nullptr);
    const std::string before = kept ? kept : "C";
    const bool turkish = std::setlocale(LC_ALL, name.c_str()) != nullptr && std::toupper('i') != 'I';
    std::setlocale(LC_ALL, before.c_str());
    return turkish ? name : std::string();
}

// The process's locale set to `name` for the scope, then C again.
struct Scoped_Locale {
    explicit Scoped_Locale(const std::string& name) { std::setlocale(LC_ALL, name.c_str()); }
    ~Scoped_Locale() { std::setlocale(LC_ALL, "C"); }
    Scoped_Locale(const Scoped_Locale&) = delete;
    Scoped_Locale& operator=(const Scoped_Locale&) = delete;
};

}  // namespace LTCX_Testing
