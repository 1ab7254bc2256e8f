// Every control file of the source tree (the examples, the fixtures of the
// tests, the fuzzers' seeds) and what a writer gave for it when the list
// in tests/data/written/ was made: the file itself, a golden file beside
// the list, or a reading that stops. A writer of the control file that
// moves one byte of any of them is caught here. A file the list does not
// know yet (one added since) is held to reading back as it was written.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "math/tests/tree_files.hpp"
#include "state/tests/temp_folder.hpp"

namespace Korvel::Testing {

namespace fs = std::filesystem;

inline fs::path Written_Folder() { return fs::path(KORVEL_SOURCE_ROOT) / "korvel" / "control_file" / "tests" / "data" / "written"; }

// The control files under the source root, by their paths from it ('/'
// between folders), sorted; build trees and hidden folders passed over.
inline std::vector<std::string> Tree_Control_Files() {
    const fs::path root(KORVEL_SOURCE_ROOT);
    std::vector<std::string> files;
    std::error_code ec;
    for (const fs::path& p : LTCX_Testing::Tree_Files(root, ".kvc")) files.push_back(fs::relative(p, root, ec).generic_string());
    std::sort(files.begin(), files.end());
    return files;
}

// What a writer gave for a file when the list was made.
enum class Written_As { Itself, Golden, Refused };

// The list: a line a file, "<path> <kv2k> <tabrell>", each writer's entry
// "itself", "golden" or "refused".
inline std::map<std::string, std::array<Written_As, 2>> Written_List() {
    std::map<std::string, std::array<Written_As, 2>> list;
    std::ifstream in(Written_Folder() / "written.txt");
    const auto kind = [](const std::string& w) {
        return w == "golden" ? Written_As::Golden : w == "refused" ? Written_As::Refused : Written_As::Itself;
    };
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string path, a, b;
        if (words >> path >> a >> b) list[path] = {kind(a), kind(b)};
    }
    return list;
}

// The golden file of a file for a writer: its path with '/' as "__".
inline fs::path Golden_Of(const std::string& path, const std::string& writer) {
    std::string name = path;
    for (std::size_t at; (at = name.find('/')) != std::string::npos;) name.replace(at, 1, "__");
    return Written_Folder() / (name + "." + writer);
}

// Reads the control file at `path` (in a scratch copy of its folder, the
// current folder then) and gives what the writer writes of it; none when the
// reading stops.
using Kvc_Writer_Under_Test = std::function<std::optional<std::string>(const fs::path& file)>;

// The data files a control file names need only be there for its reading
// (a fixture's test makes them): every line of one word that names no file
// of the folder gets an empty one, under its name, or with ".dat" when it
// has no extension and neither a .dat nor a .int file is there.
inline void Make_Named_Data_Files(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::error_code ec;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t from = line.find_first_not_of(' '), to = line.find_last_not_of(' ');
        if (from == std::string::npos || line[from] == '!') continue;
        const std::string word = line.substr(from, to - from + 1);
        if (word.find_first_of(" \t/\\") != std::string::npos || word.find_first_of("0123456789.-+") == 0) continue;
        const fs::path named = file.parent_path() / word;
        if (named.has_extension()) {
            if (!fs::exists(named, ec)) Write_File(named.string(), "");
        } else if (!fs::exists(named.string() + ".dat", ec) && !fs::exists(named.string() + ".int", ec)) {
            Write_File(named.string() + ".dat", "");
        }
    }
}

inline const char* Written_Word(Written_As w) {
    return w == Written_As::Golden ? "golden" : w == Written_As::Refused ? "refused" : "itself";
}

// Holds `write` to the list for every control file of the tree; column
// `column` of the list is the writer's (0 kv2k, 1 Tabrell), `writer` names
// its golden files. With KORVEL_UPDATE_GOLDEN=1 the writer's column and its
// golden files are made again from what it gives (review them).
inline void Expect_Written_As_Listed(int column, const std::string& writer, const Kvc_Writer_Under_Test& write) {
    auto list = Written_List();
    const bool update = std::getenv("KORVEL_UPDATE_GOLDEN") != nullptr;
    ASSERT_TRUE(update || !list.empty()) << "no list of written files in " << Written_Folder();
    const std::vector<std::string> files = Tree_Control_Files();
    const fs::path root(KORVEL_SOURCE_ROOT);
    int checked = 0;
    std::map<fs::path, std::vector<std::string>> by_folder;
    for (const std::string& f : files) by_folder[fs::path(f).parent_path()].push_back(f);
    for (const auto& [folder, names] : by_folder) {
        // The data and resolution files the control files name are beside them.
        Temp_Folder scratch("written");
        for (const fs::directory_entry& e : fs::directory_iterator(root / folder))
            if (e.is_regular_file()) fs::copy_file(e.path(), scratch.Path() / e.path().filename());
        for (const std::string& f : names) {
            SCOPED_TRACE(f);
            const fs::path here = scratch.Path() / fs::path(f).filename();
            Make_Named_Data_Files(here);
            const std::string original = Read_File(here.string());
            const std::optional<std::string> got = write(here);
            if (update) {
                const Written_As as = !got ? Written_As::Refused : *got == original ? Written_As::Itself : Written_As::Golden;
                if (!list.count(f)) list[f] = {Written_As::Itself, Written_As::Itself};
                list[f][std::size_t(column)] = as;
                std::error_code ec;
                fs::remove(Golden_Of(f, writer), ec);
                if (as == Written_As::Golden) Write_File(Golden_Of(f, writer).string(), *got);
                continue;
            }
            const auto entry = list.find(f);
            if (entry == list.end()) {
                // Not in the list yet: what is written reads back into the same text.
                if (!got) continue;
                Write_File(here.string(), *got);
                const std::optional<std::string> again = write(here);
                ASSERT_TRUE(again) << "the file written does not read back";
                EXPECT_EQ(*again, *got) << "written again, the file changes";
                continue;
            }
            ++checked;
            switch (entry->second[std::size_t(column)]) {
                case Written_As::Refused: EXPECT_FALSE(got) << "read, where its reading stopped"; break;
                case Written_As::Itself:
                    ASSERT_TRUE(got) << "its reading stops";
                    EXPECT_EQ(*got, original);
                    break;
                case Written_As::Golden:
                    ASSERT_TRUE(got) << "its reading stops";
                    EXPECT_EQ(*got, Read_File(Golden_Of(f, writer).string()));
                    break;
            }
        }
    }
    if (update) {
        for (auto it = list.begin(); it != list.end();)
            it = std::binary_search(files.begin(), files.end(), it->first) ? std::next(it) : list.erase(it);
        std::ofstream out(Written_Folder() / "written.txt", std::ios::binary);
        out << "# Every control file of the tree and what kv2k's and Tabrell's writers gave for it when the list was\n"
               "# made: \"itself\" the file as it stands, \"golden\" the file <path with __ for />.kv2k (.tabrell)\n"
               "# beside this list, \"refused\" a reading that stops. Made by the tests Tree_Control_Files.* run with\n"
               "# KORVEL_UPDATE_GOLDEN=1.\n";
        for (const auto& [f, as] : list) out << f << ' ' << Written_Word(as[0]) << ' ' << Written_Word(as[1]) << '\n';
        return;
    }
    // The list names files of the tree: one that finds few looks in the wrong place.
    EXPECT_GT(checked, int(list.size()) / 2);
}

}  // namespace Korvel::Testing
