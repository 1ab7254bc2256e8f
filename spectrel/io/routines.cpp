// The routines built so far, by the names the commands call them.
#include "spectrel/calc/calc.hpp"
#include "spectrel/calc/peak_search.hpp"
#include "spectrel/crystal/crystal.hpp"
#include "spectrel/dialogs/dialogs.hpp"
#include "spectrel/fitter/fit_run.hpp"
#include "spectrel/dialogs/plot_dialogs.hpp"
#include "spectrel/export/export.hpp"
#include "spectrel/fitter/fitter.hpp"
#include "spectrel/io/io.hpp"
#include "spectrel/rendering/plot_services.hpp"
#include "spectrel/search/search.hpp"
#include "spectrel/seq/seq.hpp"
#include "spectrel/seq/seq_curves.hpp"
#include "spectrel/shell/indexing.hpp"
#include "spectrel/shell/shell.hpp"
#include "spectrel/rendering/rendering.hpp"

namespace Spectrel {

// The table is filled in the constructor body, when the members of Session are already
// initialised, routines among them. The installers therefore see a session in its starting state
// and should not count on a file having been read.
Session::Session(LTCX_UI::Kit& k) : kit(k) { Install_Built_Routines(*this); }

// Fills s.routines, the table from name to function. An assignment to a name already present
// replaces its function, so the order of the steps below decides which one stays when two of them
// use the same name.
void Install_Built_Routines(Session& s) {
    Install_Rendering_Routines(s);
    Install_Scan_File_Routines(s);
    // Adapts a function that takes just the session to the table's two-argument form and drops the
    // text argument. The reference to s serves the registration alone; the stored lambda holds the
    // pointer f and works on the session passed at the call.
    auto plain = [&s](const char* name, void (*f)(Session&)) {
        s.routines[name] = [f](Session& ss, std::string_view) { f(ss); };
    };
    plain("lecture_fichier", lecture_fichier);
    plain("lecture_fichier_format1", lecture_fichier_format1);
    plain("definition_legendes", definition_legendes);
    plain("lecture_rietveld_file", lecture_rietveld_file);
    plain("lecture_fichier_tampon", lecture_fichier_tampon);
    plain("lecture_fichier_qtf", lecture_fichier_qtf);
    plain("dir_prf_files", dir_prf_files);
    // The two names share one exchange and differ in the flag they pass to it, so each direction
    // needs its own entry.
    plain("passage_tof_d_cif", passage_tof_d_cif);
    plain("passage_d_tof_cif", passage_d_tof_cif);
    plain("open_reflections_file", open_reflections_file);
    plain("read_reflections_file", read_reflections_file);
    plain("numfetch_file_features", numfetch_file_features);
    plain("info_erroneous_format", info_erroneous_format);
    // The first pair spells out its type because the element type of the list is deduced from it;
    // the braced pairs after it are converted to that type. A new reader with the same signature
    // can be added as another pair.
    for (const auto& [name, f] :
         {std::pair<const char*, void (*)(Session&)>{"data_cpi", data_cpi}, {"data_rigaku_txt", data_rigaku_txt},
          {"data_rigaku_asc", data_rigaku_asc}, {"data_panalytical_udf", data_panalytical_udf},
          {"data_panalytical_jcp", data_panalytical_jcp}, {"data_panalytical_csv", data_panalytical_csv},
          {"data_old_philips", data_old_philips}, {"data_baxs_dql", data_baxs_dql},
          {"lecture_fichier_jana2000_2006_prf", lecture_fichier_jana2000_2006_prf},
          {"lecture_fichier_rietan2000_pat", lecture_fichier_rietan2000_pat},
          {"lecture_fichier_debvin_gra", lecture_fichier_debvin_gra}, {"lecture_fichier_xnd", lecture_fichier_xnd},
          {"lecture_fichier_cif_profile_nb_pattern", lecture_fichier_cif_profile_nb_pattern},
          {"lecture_fichier_cif_profile", lecture_fichier_cif_profile}, {"lecture_mic_file", lecture_mic_file},
          {"change_from_whp_to_ass", change_from_whp_to_ass}, {"change_from_ass_to_whp", change_from_ass_to_whp},
          {"save_as_mic_file", save_as_mic_file}})
        plain(name, f);
    // This reader takes a mode, so it has its own lambda; plain would lose the text. The view is
    // passed straight on and not kept here.
    s.routines["data_panalytical_xrdml"] = [](Session& ss, std::string_view mode) { data_panalytical_xrdml(ss, mode); };
    s.routines["constant_time_normalization"] = [](Session& ss, std::string_view arg) {
        constant_time_normalization(ss, arg);
    };
    s.routines["data_socabim"] = [](Session& ss, std::string_view mode) { data_socabim(ss, mode); };
    using Step = std::pair<const char*, void (*)(Session&)>;
    for (const auto& [name, f] : {Step{"passage_2theta_q", passage_2theta_q}, {"passage_q_2theta", passage_q_2theta},
                                  {"passage_2theta_d", passage_2theta_d}, {"passage_d_2theta", passage_d_2theta},
                                  {"passage_d_q_q_d", passage_d_q_q_d}, {"passage_q_stl", passage_q_stl},
                                  {"passage_stl_q", passage_stl_q}, {"passage_stl_d_d_stl", passage_stl_d_d_stl},
                                  {"passage_q_energy", passage_q_energy}, {"passage_energy_q", passage_energy_q},
                                  {"passage_energy_d_d_energy", passage_energy_d_d_energy},
                                  {"passage_d_tof", passage_d_tof}, {"passage_tof_d", passage_tof_d}})
        plain(name, f);
    // The format lists end with the chosen format in dialog_ok as every
    // dialog of the command routine does.
    for (const auto& [name, f] : {Step{"dialog_box_format", dialog_box_format},
                                  Step{"dialog_box_format_raw_data", dialog_box_format_raw_data}})
        s.routines[name] = [f = f](Session& ss, std::string_view) {
            f(ss);
            // Set after the dialog has run, so it replaces whatever value the dialog left there:
            // format_number 0 gives false, 3 gives true.
            ss.st.dialog_ok = ss.st.format_number != 0;
        };
    // Entered through plain, so the wrapper does not set dialog_ok from format_number as the two
    // dialogs above do.
    plain("select_rietveld_format", select_rietveld_format);
    // The shell's own steps that rows of the command tables name.
    plain("reinitialisation", reinitialisation);
    s.routines["modif_toolbar"] = [](Session& ss, std::string_view code) { modif_toolbar(ss, code); };
    plain("save_as_vectrix_file", save_as_vectrix_file);
    plain("save_as_supercell_file", save_as_supercell_file);
    using With = void (*)(Session&, std::string_view);
    // These four receive the caller's text as their argument. The capture f = f copies the pointer
    // out of the loop's pair, so the stored lambda does not depend on the list, which is gone
    // after the loop.
    for (const auto& [name, f] : {std::pair<const char*, With>{"launch_appli", launch_appli}, {"run_viewer", run_viewer},
                                  {"run_pdf_reader", run_pdf_reader}, {"launch_browser", launch_browser}})
        s.routines[name] = [f = f](Session& ss, std::string_view arg) { f(ss, arg); };
    plain("lecture_seq_file", lecture_seq_file);
    s.routines["create_reading_data_box"] = [](Session& ss, std::string_view kind) { create_reading_data_box(ss, kind); };
    // From here on whole groups are entered by their own installers. They run after the single
    // entries above, so a group that assigns one of those names takes it over.
    Install_Plot_Services(s);
    Install_Dialog_Routines(s);
    Install_Export_Routines(s);
    Install_Shell_Routines(s);
    // The curves of sequential results; the indexing programs' front ends
    // and the user programs.
    Install_Seq_Curve_Routines(s);
    Install_Indexing_Routines(s);
    // The calculations and the crystal tools.
    Install_Calc_Routines(s);
    Install_Crystal_Routines(s);
    Install_Fitter_Routines(s);
    // The automatic searches, the background and their dialogs; the
    // fitting input files.
    Install_Search_Routines(s);
    Install_Quenta_File_Routines(s);
    Install_Fit_Run_Routines(s);
    // The table as built by the constructor is complete after this call. A routine added to this
    // function goes through plain if it needs just the session, or gets a two-argument lambda if
    // it needs the text.
    Install_Pick_Routines(s);
}

}  // namespace Spectrel
