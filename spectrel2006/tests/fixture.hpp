// A Spectrel-2006 state on a recording kit, in a folder of its own that
// stands for the user's home and the suite folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "spectrel2006/spectrel2006.hpp"
#include "ui/recording_kit.hpp"
#include "math/tests/process_scratch.hpp"

namespace Spectrel2006::Testing {

namespace fs = std::filesystem;

// A push button of a form pressed by the scripted user.
inline LTCX_UI::Form_Message Press(int form, int button) {
    LTCX_UI::Form_Message m;
    m.kind = LTCX_UI::Form_Message_Kind::Push_Button;
    m.form = form;
    m.value1 = button;
    return m;
}

// A global preferences file with the defaults in the environment's home,
// so that a start shows no warning box: "" when written, else why not.
inline std::string Write_Default_Preferences_For(const Environment& env) {
    S_State t;
    t.env = env;
    LTCX_UI::Recording_Kit k;
    init_configure(k, t);
    Set_Default_Preferences(t.prefs);
    int ierr = 0;
    std::string msg;
    Write_Preferences(t, ierr, msg, "global");
    return ierr == 0 ? std::string() : msg.empty() ? std::string("not written") : msg;
}

class Spectrel_Test : public ::testing::Test {
  protected:
    void SetUp() override {
        old_dir_ = fs::current_path();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = LTCX_Testing::Process_Scratch() /
                ("spectrel2006_" + std::string(info->test_suite_name()) + "_" + info->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "home" / ".kvs");
        fs::create_directories(root_ / "suite");
        fs::create_directories(root_ / "start");
        fs::create_directories(root_ / "data");
        fs::current_path(root_ / "start");
        s = std::make_unique<S_State>();
        s->env.home = (root_ / "home").string();
        s->env.korvel = (root_ / "suite").string();
        s->env.system = "linux";
    }
    void TearDown() override {
        fs::current_path(old_dir_);
        fs::remove_all(root_);
    }
    fs::path Settings() const { return root_ / "home" / ".kvs"; }
    static void Write(const fs::path& p, const std::string& text) {
        std::ofstream(p) << text;
    }
    static std::string Read(const fs::path& p) {
        std::ifstream in(p);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // A global preferences file with the defaults, so that the start-up
    // shows no warning box.
    void Write_Default_Preferences() { ASSERT_EQ(Write_Default_Preferences_For(s->env), ""); }
    // The start-up on the kit, without the message loop.
    void Start(std::vector<std::string> args = {}) { ASSERT_TRUE(Start_Spectrel2006(kit, args, *s)); }
    // One message handled as the loop would.
    void Send(LTCX_UI::Message m) {
        s->Msg = m;
        Dispatch_Message(kit, *s);
    }
    void Command(int id) { Send(LTCX_UI::Message{LTCX_UI::Message_Type::Menu_Command, LTCX_UI::Main_Window, id}); }
    // Boxes shown, by their text.
    std::vector<std::string> Boxes() const { return kit.Calls_Named("Show_Message_Box"); }
    bool Box_Shown(const std::string& text) const {
        for (const auto& b : Boxes())
            if (b.find(text) != std::string::npos) return true;
        return false;
    }
    // A loaded profile of n points in slot nperfiles + 1.
    void Add_Slot(std::string scat = "2theta", std::string kind = "DATA", int n = 5, float x0 = 10, float y0 = 1) {
        const int slot = ++s->store.nperfiles;
        Diffraction_Pattern& d = s->store.Data(slot);
        d.scattering_variable = scat;
        d.npts = n;
        d.x.resize(std::size_t(n));
        d.y.resize(std::size_t(n));
        for (int i = 0; i < n; ++i) d.x[i] = x0 + float(i), d.y[i] = y0 + float(i);
        d.x_min = d.x.front(), d.x_max = d.x.back(), d.y_min = d.y.front(), d.y_max = d.y.back();
        s->store.Info(slot).profile_kind = kind;
        s->store.Info(slot).file_name = "f" + std::to_string(slot) + ".dat";
    }

    LTCX_UI::Recording_Kit kit;
    std::unique_ptr<S_State> s;
    fs::path root_, old_dir_;
};

}  // namespace Spectrel2006::Testing
