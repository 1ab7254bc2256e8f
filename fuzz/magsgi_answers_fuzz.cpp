// Magsgi's menu fed the input as its typed answers, line by line, from the
// notation question on (pauses do not wait): look-ups by number, symbol
// and label, family lists, changes of setting and their direction, as the
// console takes them. Checked: a run ends normally (0) whenever it had a
// first answer, and 1 only when the input is empty; a normal end leaves
// the results file; the answers kept are cut to their widths.
#include <filesystem>
#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>

#include "fuzz_input.hpp"
#include "magnetic/magnetic_database.hpp"
#include "magsgi/magsgi.hpp"
#include "symmetry/symmetry_records.hpp"

namespace {

// The group reports go to standard output as the console writes them;
// the fuzzer discards them.
struct Discard : std::streambuf {
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Once per process: the reports discarded, and the database (found beside
// the build, as the program finds it) must load, or no input would reach
// the menu.
void Prepare() {
    static const bool done = [] {
        static Discard discard;
        std::cout.rdbuf(&discard);
        LTCX_Magnetic_Database::Read_Magnetic_Data();
        Korvel_Fuzz::Check(!LTCX_Magnetic_Database::ERR_MagDB, "the magnetic database loads");
        return true;
    }();
    (void)done;
}

// The run's results file is written in the scratch folder; the working
// folder is given back after it, for libFuzzer's own relative paths.
struct In_Scratch {
    std::filesystem::path before = std::filesystem::current_path();
    In_Scratch() { std::filesystem::current_path(Korvel_Fuzz::Scratch()); }
    ~In_Scratch() { std::filesystem::current_path(before); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Prepare();
    LTCX_Magnetic_Database::MagDB_Mxmymz_Symbols = false;
    LTCX_Crystallographic_Symmetry::Hex_Axes = false;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream out;
    Magsgi::Magsgi_State s;
    s.in = &in;
    s.out = &out;
    s.no_wait = true;
    const In_Scratch here;
    std::filesystem::remove(Magsgi::Results_File_Name);
    const int rc = Magsgi::Magsgi_Main(s);
    Korvel_Fuzz::Check(rc == (size == 0 ? 1 : 0), "a run with answers that does not end normally");
    Korvel_Fuzz::Check(rc != 0 || std::filesystem::exists(Magsgi::Results_File_Name), "a normal end without results");
    Korvel_Fuzz::Check(s.menu.size() <= 4 && s.answer.size() <= 14 && s.setting.size() <= 80,
                       "an answer kept beyond its width");
    return 0;
}
