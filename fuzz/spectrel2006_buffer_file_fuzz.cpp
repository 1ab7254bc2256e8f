// Buffer files of the plotter: any text loads at most what its lines name,
// keeps the store consistent, and never reads beyond regular files.
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "fuzz_input.hpp"
#include "spectrel2006/io/io.hpp"
#include "ui/recording_kit.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path =
        LTCX_Testing::Scratch_Path("spectrel_buf_fuzz.buf")
            .string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    static LTCX_UI::Recording_Kit kit;
    static Spectrel2006::S_State s;
    kit.calls.clear();
    s.config.Sep = "/";
    LTCX_UI::Form_Message ok;
    ok.kind = LTCX_UI::Form_Message_Kind::Push_Button;
    ok.form = 104;
    ok.value1 = 1;
    kit.form_steps.clear();
    kit.form_steps.push_back({{{104, 1002, "1"}}, ok});
    Spectrel2006::Open_Buffer_File(kit, s, path);
    Korvel_Fuzz::Check(s.store.nperfiles >= 0 && s.store.nperfiles <= Spectrel2006::Max_Profiles, "profile count");
    for (int k = 1; k <= s.store.nperfiles; ++k) {
        const auto& d = s.store.Data(k);
        Korvel_Fuzz::Check(d.x.size() >= std::size_t(d.npts) && d.y.size() >= std::size_t(d.npts), "point arrays");
        Korvel_Fuzz::Check(s.store.Info(k).profile_kind == "DATA", "kind");
    }
    // Each input starts from an empty store.
    for (int k = 1; k <= s.store.nperfiles; ++k) {
        Spectrel2006::Init_Profile_Data(s.store.Data(k));
        Spectrel2006::Init_Profile_Info(s.store.Info(k));
    }
    s.store.nperfiles = 0;
    s.plot.XSpace = "----";
    return 0;
}
