// Any bytes as a gathered sequential file (reflections, distances or
// microstructure): the list reader with its dialog cancelled leaves no
// slot, the value reader fills one slot within the point limit.
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "fuzz_input.hpp"
#include "spectrel/seq/seq_curves.hpp"
#include "ui/recording_kit.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Korvel_Fuzz::Input in(data, size);
    const int kind = in.Byte() % 3, item = 1 + in.Byte() % 4;
    const std::filesystem::path dir =
        LTCX_Testing::Scratch_Path("spectrel_seq_fuzz");
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "f_seq.txt";
    {
        std::ofstream out(file, std::ios::binary);
        out << in.Rest();
    }
    LTCX_UI::Recording_Kit kit;
    Spectrel::Session s(kit);
    Spectrel::Spectrel_Params& st = s.st;
    st.spectrel_directory = dir.string();
    s.environment = [d = dir.string()](const std::string& n) { return n == "SPECTREL" ? d : std::string(); };
    st.seq_hkl_file = st.seq_dis_file = st.seq_mic_file = file.string();
    // The list with its dialog left unanswered (cancelled).
    if (kind == 0) Spectrel::lecture_kvseq_hkl_list(s, "?");
    if (kind == 1) Spectrel::lecture_seq_dist(s, "?");
    if (kind == 2) Spectrel::lecture_seq_mic(s, "?");
    Korvel_Fuzz::Check(st.nb_patterns == 0, "a cancelled list keeps its slot");
    // The values of one item into a fresh slot.
    Spectrel::Open_Curve_Slot(s, {&st.seq_hkl_file, &st.seq_hkl_loaded, &st.current_reflection});
    st.current_reflection = st.current_distance = item;
    st.distance_labels.resize(4), st.H_ref.resize(4);
    st.nb_reflections = st.nb_distances = 4;
    if (kind == 0) Spectrel::read_kvseq_hkl_file(s);
    if (kind == 1) Spectrel::read_seq_dis_file(s);
    if (kind == 2) Spectrel::read_kvseq_mic_file(s);
    Korvel_Fuzz::Check(st.nb_patterns == 1, "the value reader changed the slot count");
    Korvel_Fuzz::Check(st.X_Of(1).size() <= std::size_t(st.Max_Points), "points beyond Max_Points");
    Korvel_Fuzz::Check(st.sigY[0].size() == st.Y_Of(1).size(), "sigmas and values differ in length");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
