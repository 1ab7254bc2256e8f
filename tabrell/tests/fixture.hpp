// What the editor's tests share: a scratch folder as the current folder
// (and as HOME, so the settings file is the test's own), a recording kit
// with the editor on it, and the script steps.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "state/tests/temp_folder.hpp"
#include "tabrell/editor.hpp"
#include "ui/recording_kit.hpp"

namespace Tabrell::Testing {

using LTCX_UI::Form_Message;
using LTCX_UI::Form_Message_Kind;
using LTCX_UI::Recording_Kit;

// A menu command belongs to no dialog, so its form number is 0, and it carries no edits.
inline Recording_Kit::Form_Step Menu(int id) { return {{}, {Form_Message_Kind::Menu_Command, 0, id, 0}}; }
// The edits travel with the press as form, control and text: Button(213, 1, {{213, 1384, "1"}})
// sets control 1384 of form 213 to "1" and presses its button 1.
inline Recording_Kit::Form_Step Button(int form, int id, std::vector<Recording_Kit::Form_Edit> edits = {}) {
    return {std::move(edits), {Form_Message_Kind::Push_Button, form, id, 0}};
}
inline Recording_Kit::Form_Step Close_Window() { return {{}, {Form_Message_Kind::Close_Request, 0, 0, 0}}; }

// Binary mode keeps line endings as they are on disk, so two files can be compared byte for byte.
// A file that cannot be opened reads as an empty string.
inline std::string Read_All(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
// Replaces whatever the file held. The stream closes on return, so the text is there for the next
// reader.
inline void Write_All(const std::filesystem::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

class Editor_Test : public ::testing::Test {
  protected:
    // Members are destroyed in reverse order: the editor goes before the kit it was built on, and
    // the folder goes last.
    Korvel::Testing::Temp_Folder folder{"tabrell"};
    Recording_Kit kit;
    Editor e{kit};
    void SetUp() override { e.home = folder.Path().string(); }
    std::string Here(const std::string& name) const { return (folder.Path() / name).string(); }
    // A bundled example copied into the scratch folder.
    std::string Example(const std::string& name) {
        const auto src = std::filesystem::path(KORVEL_SOURCE_ROOT) / "examples" / name;
        // Overwriting lets a test copy the same example twice; a missing source throws and so
        // fails the test.
        std::filesystem::copy_file(src, folder.Path() / name, std::filesystem::copy_options::overwrite_existing);
        return Here(name);
    }
    int Count(const std::string& call_prefix) const {
        // rfind from position 0 can match only at the start, so this counts calls beginning with
        // the prefix, and an empty prefix counts them all.
        return int(std::count_if(kit.calls.begin(), kit.calls.end(),
                                 [&](const std::string& c) { return c.rfind(call_prefix, 0) == 0; }));
    }
    std::vector<std::string> Box_Texts() const {
        std::vector<std::string> r;
        for (const std::string& c : kit.Calls_Named("Show_Message_Box")) r.push_back(c);
        return r;
    }
    bool Box_Said(const std::string& text) const {
        // Searches the whole recorded call, over all calls since kit.calls was last cleared.
        for (const std::string& c : kit.calls)
            if (c.rfind("Show_Message_Box", 0) == 0 && c.find(text) != std::string::npos) return true;
        return false;
    }
};

}  // namespace Tabrell::Testing
