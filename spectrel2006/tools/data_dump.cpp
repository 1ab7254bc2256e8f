// Opens one data file as the user would (the selector answered, dialog 104
// answered with the given format button when the extension does not
// decide) and prints what the store holds: the box texts, then the slot's
// scattering variable, title and wavelengths, then its x y points.
// Usage: spectrel2006_data_dump FILE [FORMAT_BUTTON]
//        spectrel2006_data_dump --export FILE DAT XYS A B
//        spectrel2006_data_dump --profile FILE.prf [XYS]
// The second form also exports the loaded profile as DAT and, less the
// background A x + B, as XYS (both commands answered as the user would),
// and prints the variance of each point after x and y. The third prints
// a profile file's points as the main window opens it, and with XYS
// exports it from there as XYS (no background taken off).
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
    if (std::string(argv[1]) == "--profile" && argc > 2) {
        // A profile file as the main window opens one: its points.
        Diffraction_Pattern d;
        Profile_Info info;
        int status = -1;
        std::string message;
        Read_Prf_File(s, argv[2], d, info, status, message);
        if (status != 0) {
            std::printf("not read %s\n", message.c_str());
            return 1;
        }
        std::printf("npts %d\n", d.npts);
        for (int i = 0; i < d.npts; ++i) std::printf("%.9g %.9g\n", double(d.x[std::size_t(i)]), double(d.y[std::size_t(i)]));
        if (argc > 3) {
            Open_Prf_File(kit, s, argv[2]);
            if (s.store.nperfiles != 1) return 1;
            LTCX_UI::Form_Message ok;
            ok.kind = LTCX_UI::Form_Message_Kind::Push_Button;
            ok.form = 183;
            ok.value1 = 1;
            kit.form_steps.push_back({{{183, 1685, "0"}, {183, 1686, "0"}}, ok});
            kit.save_choices.push_back({true, argv[3]});
            Export_Xys_File(kit, s);
            for (const std::string& b : kit.Calls_Named("Show_Message_Box")) std::printf("box %s\n", b.c_str());
        }
        return 0;
    }
    const bool exporting = std::string(argv[1]) == "--export";
    if (exporting && argc < 7) return 2;
    kit.files_choices.push_back({true, {argv[exporting ? 2 : 1]}});
    if (!exporting && argc > 2) {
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
    if (exporting) {
        kit.save_choices.push_back({true, argv[3]});
        Export_Dat_File(kit, s);
        LTCX_UI::Form_Message ok;
        ok.kind = LTCX_UI::Form_Message_Kind::Push_Button;
        ok.form = 183;
        ok.value1 = 1;
        kit.form_steps.push_back({{{183, 1685, argv[5]}, {183, 1686, argv[6]}}, ok});
        kit.save_choices.push_back({true, argv[4]});
        Export_Xys_File(kit, s);
    }
    std::printf("scat_var %s\ntitle %s\nlambda %.6f %.6f\nnpts %d\n", d.scattering_variable.c_str(), d.title.c_str(),
                double(d.conversion[0]), double(d.conversion[1]), d.npts);
    for (int i = 0; i < d.npts; ++i) {
        const std::size_t k = std::size_t(i);
        if (exporting)
            std::printf("%.9g %.9g %.9g\n", double(d.x[k]), double(d.y[k]), k < d.sigma.size() ? double(d.sigma[k]) : -1.0);
        else
            std::printf("%.9g %.9g\n", double(d.x[k]), double(d.y[k]));
    }
    return 0;
}
