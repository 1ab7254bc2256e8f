// Loads data files through the plotter's loading frame and prints every
// slot's points, for the reference checks against xylib.
// Usage: spectrel_xy_dump [-i] [-f FORMAT] FILE...  (loaded one after the
// other; -f sets the format number of the files after it, 1 by default,
// profile formats from 100, microstructure from 201;
// -i adds a line "info SLOT WAVELENGTH WAVELENGTH2 RATIO MONITOR" a slot;
// -s adds a line "flags SLOT KV_FORMAT RAW_SIGMA SIGMA" a slot and the
// sigma of each point as a third column; format -2 is an XYY file;
// -x shows the message boxes and ends with status 1 when a file was
// refused, for the runs that judge a refusal by its message).
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "spectrel/io/io.hpp"
#include "ui/recording_kit.hpp"

int main(int argc, char** argv) {
    LTCX_UI::Recording_Kit kit;
    Spectrel::Session s(kit);
    s.st.command_line_mode = true;
    int format = 1;
    bool info = false, sigmas = false, status = false, refused = false;
    for (int a = 1; a < argc; ++a) {
        const std::string_view arg = argv[a];
        if (arg == "-i") {
            info = true;
            continue;
        }
        if (arg == "-s") {
            sigmas = true;
            continue;
        }
        if (arg == "-x") {
            status = true;
            continue;
        }
        if (arg == "-f" && a + 1 < argc) {
            format = std::atoi(argv[++a]);
            continue;
        }
        s.st.file_name = argv[a];
        s.st.format_number = format;
        if (format == Spectrel::Format_Xyy) Spectrel::lecture_fichier_xyy(s);
        else if (format > 200) Spectrel::lecture_mic_file(s);
        else if (format >= 100) Spectrel::lecture_rietveld_file(s);
        else Spectrel::lecture_fichier(s);
        // With -x the boxes are shown and the status line leaves the name
        // out: a refusal must name its file itself.
        if (status) {
            for (const std::string& b : kit.Calls_Named("Show_Message_Box")) std::printf("box %s\n", b.c_str());
            std::printf("file %s\n", s.st.read_ok ? "read" : "refused");
        } else {
            std::printf("file %s %s\n", argv[a], s.st.read_ok ? "read" : "refused");
        }
        refused = refused || !s.st.read_ok;
    }
    std::printf("tof %d\n", s.st.tof_data ? 1 : 0);
    for (int p = 1; p <= s.st.nb_patterns; ++p) {
        std::printf("slot %d\n", p);
        if (info) {
            const auto at = std::size_t(p - 1);
            std::printf("info %d %.7f %.7f %.5f %.5f\n", p, at < s.st.wavelength.size() ? s.st.wavelength[at] : 0.0,
                        s.st.default_wavelength2, s.st.default_intensity_ratio,
                        at < s.st.Moniteur.size() ? double(s.st.Moniteur[at]) : 0.0);
        }
        const auto& x = s.st.X[std::size_t(p - 1)];
        const auto& y = s.st.Y[std::size_t(p - 1)];
        if (!sigmas) {
            for (std::size_t i = 0; i < x.size(); ++i) std::printf("%.6f %.6f\n", double(x[i]), double(y[i]));
            continue;
        }
        const auto at = std::size_t(p - 1);
        auto flag = [at](const std::vector<int>& v) { return at < v.size() ? v[at] : 0; };
        std::printf("flags %d %d %d %d\n", p, flag(s.st.KV_format), flag(s.st.raw_sigma), flag(s.st.sigma));
        const std::size_t column = s.st.sigma_arrays ? at : 0;
        const std::vector<float> none;
        const auto& e = column < s.st.sigY.size() ? s.st.sigY[column] : none;
        for (std::size_t i = 0; i < x.size(); ++i)
            std::printf("%.6f %.6f %.6f\n", double(x[i]), double(y[i]), i < e.size() ? double(e[i]) : 0.0);
    }
    return status && refused ? 1 : 0;
}
