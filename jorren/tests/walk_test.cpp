// Jorren walked as a user finds his way through it: every number field of
// every form and dialog its menus open refused naming the field or read as
// typed, every window it opens closed by its close box.
#include <gtest/gtest.h>

#include "jorren/jorren.hpp"
#include "math/process.hpp"
#include "ui/tests/walk_support.hpp"

namespace {

TEST(Walk, NumberFieldsAreRefusedNamingThemOrReadAsTypedAndWindowsClose) {
    const std::filesystem::path example = (std::filesystem::path(KORVEL_TEST_DATA) / "../../../examples/fourier").lexically_normal();
    LTCX_UI::Walked_Program p;
    p.name = "jorren";
    // The map fourier makes of the example, once: each road starts on it.
    const std::filesystem::path made = LTCX_Testing::Scratch_Path("walk_jorren_map");
    std::filesystem::remove_all(made);
    std::filesystem::create_directories(made);
    for (const char* f : {"rutile.inp", "rutile.fou"}) std::filesystem::copy_file(example / f, made / f);
    const auto fourier = LTCX_Process::Start_Program({JORREN_FOURIER, "rutile.inp"}, LTCX_Process::Wait_Mode::Wait,
                                                     (made / "fourier.out").string(), made.string());
    ASSERT_TRUE(fourier.exited && fourier.exit_code == 0) << fourier.message;
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(made)) files.push_back(e.path());
    p.run = [&](LTCX_UI::Recording_Kit& kit) {
        const LTCX_UI_Testing::Road_Folder folder("jorren", files);
        Jorren::Jorren_State s(kit);
        s.args = {"rutile.bin"};
        s.settings.home = (folder.Path() / "home").string();
        Jorren::Fourier_GUI_Main(s);
    };
    const LTCX_UI::Walk_Report r = LTCX_UI::Walk_Number_Fields_And_Windows(p);
    EXPECT_GE(r.forms.size(), 5u);
    EXPECT_GE(r.number_fields, 10);
    EXPECT_TRUE(r.faults.empty()) << LTCX_UI_Testing::Faults_Of(r);
    std::string met;
    for (const auto& m : r.forms) met += LTCX_UI::Road_Text(r, m.road) + " [" + m.form.caption + "]\n";
    std::cout << met << r.number_fields << " fields, " << r.trials << " trials, " << r.unjudged.size() << " unjudged, " << r.closes << " closes\n";
}

}  // namespace
