// A block of a documentation page that a table of the code makes: the lines
// between "<!-- begin NAME -->" and "<!-- end NAME -->" of the page must be
// what the test made from the table, so a row added to the table reaches
// the page, and a page edited by hand there is caught. With
// KORVEL_UPDATE_PAGES=1 the test writes the block into the page instead.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "math/files.hpp"

namespace LTCX_Testing {

inline void Expect_Page_Block(const std::filesystem::path& page, const std::string& name,
                              const std::string& block) {
    std::ifstream in(page, std::ios::binary);
    ASSERT_TRUE(in) << page;
    std::stringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    const std::string begin = "<!-- begin " + name + " -->\n", end = "<!-- end " + name + " -->";
    const std::size_t from = text.find(begin), to = text.find(end);
    ASSERT_NE(from, std::string::npos) << page << " has no " << begin;
    ASSERT_NE(to, std::string::npos) << page << " has no " << end;
    ASSERT_LT(from, to) << page;
    const std::size_t at = from + begin.size();
    const char* update = std::getenv("KORVEL_UPDATE_PAGES");
    if (update && std::string(update) == "1") {
        text.replace(at, to - at, block);
        LTCX_Files::Output_File out(page);
        ASSERT_TRUE(out) << out.Error();
        out.Stream() << text;
        ASSERT_TRUE(out.Commit()) << out.Error();
        return;
    }
    EXPECT_EQ(text.substr(at, to - at), block)
        << page << ": the block " << name << " is not what its table makes (KORVEL_UPDATE_PAGES=1 writes it)";
}

}  // namespace LTCX_Testing
