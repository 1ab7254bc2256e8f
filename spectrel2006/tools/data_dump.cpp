// Opens one data file as the user would (the selector answered, dialog 104
// answered with the given format button when the extension does not
// decide) and prints what the store holds: the box texts, then the slot's
// scattering variable, title and wavelengths, then its x y points.
// Usage: spectrel2006_data_dump FILE [FORMAT_BUTTON]
#include <cstdio>
#include <string>

#include "spectrel2006/io/io.hpp"
#include "ui/recording_kit.hpp"

int main(int argc, char** argv) {
    using namespace Spectrel2006;
    if (argc < 2) {
        std::fprintf(stderr, "usage: spectrel2006_data_dump FILE [FORMAT_BUTTON]\n");
        return 2;
    }
    LTCX_UI::Recording_Kit kit;
    S_State s;
    s.config.Sep.assign(1, '/');
    kit.files_choices.push_back({true, {argv[1]}});
    if (argc > 2) {
        LTCX_UI::Form_Message m;
        m.kind = LTCX_UI::Form_Message_Kind::Push_Button;
        m.form = 104;
        m.value1 = 1;
        kit.form_steps.push_back({{{104, std::stoi(argv[2]), "1"}}, m});
    }
    Open_Data_Files(kit, s);
    for (const std::string& b : kit.Calls_Named("Show_Message_Box")) std::printf("box %s\n", b.c_str());
    if (s.store.nperfiles != 1) {
        std::printf("profiles %d\n", s.store.nperfiles);
        return 1;
    }
    const Diffraction_Pattern& d = s.store.Data(1);
    std::printf("scat_var %s\ntitle %s\nlambda %.6f %.6f\nnpts %d\n", d.scattering_variable.c_str(), d.title.c_str(),
                double(d.conversion[0]), double(d.conversion[1]), d.npts);
    for (int i = 0; i < d.npts; ++i) std::printf("%.9g %.9g\n", double(d.x[std::size_t(i)]), double(d.y[std::size_t(i)]));
    return 0;
}
