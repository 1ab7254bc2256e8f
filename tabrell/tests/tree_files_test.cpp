// Tabrell's save on every control file of the tree, as it wrote them when
// the list of korvel's control-file tests (tests/data/written/) was made.
#include <gtest/gtest.h>

#include <sstream>

#include "control_file/tests/tree_control_files.hpp"
#include "model/kvc_model.hpp"
#include "tabrell/editor.hpp"
#include "ui/recording_kit.hpp"

namespace Tabrell {
namespace {

// Opened as the editor opens a file, written as its save writes it.
std::optional<std::string> Tabrell_Writes(const std::filesystem::path& file) {
    LTCX_UI::Recording_Kit kit;
    Editor e{kit};
    e.home = file.parent_path().string();
    try {
        if (!Read_Control_File(e, file.string())) return std::nullopt;
        std::ostringstream out;
        Write_Control_Lines(e, out);
        return std::move(out).str();
    } catch (const Korvel::Run_Stop&) {
        return std::nullopt;   // as the editor's command ends it
    }
}

TEST(Tree_Control_Files, TabrellWritesEveryOneAsBefore) { Korvel::Testing::Expect_Written_As_Listed(1, "tabrell", Tabrell_Writes); }

}  // namespace
}  // namespace Tabrell
