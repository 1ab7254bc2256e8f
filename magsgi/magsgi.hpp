// Magsgi: the console menu on the magnetic space-group database. The whole
// run's state is one Magsgi_State; the menu reads its answers line by line
// from `in` and writes to `out` (the group reports of the console go to
// standard output, where the database's report writes them).
#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "math/files.hpp"
#include "math/matrix.hpp"

namespace Magsgi {

struct Magsgi_State {
    std::istream* in = nullptr;
    std::ostream* out = nullptr;
    bool no_wait = false;        // pauses return at once
    bool clear_screen = false;   // standard output is a terminal
    std::unique_ptr<LTCX_Files::Output_File> results;  // magsgi_results.txt
    bool notation_asked = false;
    std::string menu;      // 4 characters at most
    std::string answer;    // 14
    std::string setting;   // 80
    bool found = false;
    int group = 0;
    LTCX_Math::Mat3<float> trans{};
    LTCX_Math::Vec3<float> origin{};
    bool direct = true;
};

inline constexpr const char* Results_File_Name = "magsgi_results.txt";

// The whole program; 0 at a normal end (the exit answers or the end of
// input), 1 when the database or the results file cannot be had, or when the
// input ended before its first answer.
int Magsgi_Main(Magsgi_State& s);

// Menu choices 6 and 7 (og: choice 6) and 8.
void List_OG_Family(Magsgi_State& s);
void List_BNS_Family(Magsgi_State& s);
void List_Type4_Transformations(Magsgi_State& s);

// Thrown by a prompt at the end of input; Magsgi_Main ends normally on it.
struct End_Of_Input {};

// An answer without its trailing (and leading) blanks and tabs: a line of
// blanks and tabs is an empty answer wherever it is given.
inline std::string Trim_Right(std::string t) {
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.pop_back();
    return t;
}
inline std::string Trim_Left(const std::string& t) {
    const auto i = t.find_first_not_of(" \t");
    return i == std::string::npos ? std::string() : t.substr(i);
}

// Writes the prompt (no line end) and reads one line cut to `width`.
std::string Ask(Magsgi_State& s, const std::string& prompt, std::size_t width);
// The family a typed answer names (a space-group number or symbol); an
// answer that is no whole number or no symbol is said, and gives none.
std::optional<int> Family_Answer(Magsgi_State& s, std::string_view answer);
void Pause(Magsgi_State& s);

}  // namespace Magsgi
