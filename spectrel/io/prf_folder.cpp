// The profile files of a folder (the previous and next commands step
// through them), the powder-CIF switch between its two abscissae, and the
// binary GSAS profile, which is not read.
#include <algorithm>
#include <filesystem>

#include "math/fixed_text.hpp"
#include "math/files.hpp"
#include "spectrel/io/io.hpp"

namespace Spectrel {

void dir_prf_files(Session& s) {
    Spectrel_Params& st = s.st;
    const std::filesystem::path file = LTCX_Files::To_Path(std::string(LTCX_Text::Stripped(st.file_name)));
    const std::string ext = l_case(file.extension().string());
    std::vector<std::string> names;
    std::error_code ec;
    // The files of the folder with the opened one's extension, by name.
    for (const auto& e : std::filesystem::directory_iterator(file.parent_path().empty() ? "." : file.parent_path(), ec))
        if (e.is_regular_file(ec) && l_case(e.path().extension().string()) == ext) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    st.folder_file_list = names;
    st.folder_prf_count = int(names.size());
    if (names.size() <= 1) return;
    st.prf_position = 0;
    const std::string bare = file.filename().string();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == bare) {
            st.prf_position = int(i) + 1;
            break;
        }
    st.selected_file = bare;
    const std::string folder = file.parent_path().string();
    if (!folder.empty()) st.working_directory = folder + std::string(1, std::filesystem::path::preferred_separator);
    st.folder_stepping = true;
}

namespace {

// The abscissae shown and kept exchanged; slot 4 shown or not.
void Switch_Cif_Axis(Session& s, bool to_d) {
    Spectrel_Params& st = s.st;
    st.X_Of(4);  // every slot there before a reference into the table is taken
    std::vector<float>& x = st.X_Of(1);
    const std::size_t n = x.size();
    if (st.tmp_X.size() < n) return;  // no second abscissa kept
    std::vector<float> shown(st.tmp_X.begin(), st.tmp_X.begin() + long(n));
    std::copy(x.begin(), x.end(), st.tmp_X.begin());
    x = shown;
    st.X_Of(2) = x;
    st.X_Of(3) = x;
    if (to_d) {
        st.nb_patterns = 4;
        if (st.data_file.size() < 4) st.data_file.resize(4);
        st.data_file[3].label = "Bragg_position";
        if (int(st.nombre_de_points.size()) >= 4) st.nombre_de_points[3] = st.cif_nb_reflections;
    } else {
        st.nb_patterns = 3;
        if (int(st.nombre_de_points.size()) >= 4) st.nombre_de_points[3] = 0;
    }
}

}  // namespace

void passage_tof_d_cif(Session& s) { Switch_Cif_Axis(s, true); }
void passage_d_tof_cif(Session& s) { Switch_Cif_Axis(s, false); }

void lecture_fichier_binaire_gsas(Session& s) {
    Box(s, "! Binary profile GSAS file:Not yet implemented  !", "Spectrel message: ");
    s.st.read_ok = false;
}

}  // namespace Spectrel
