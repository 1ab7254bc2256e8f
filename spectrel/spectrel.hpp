// Spectrel, the second plotter: its program-wide state, the session that
// carries it with the kit and the table of routines of the readers, the
// drawing and dialogs and the calculations, and the shell's routines (the
// command routine, the menu states, the status bar, the log and the exit).
#pragma once

#include <span>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "spectrel/fitter/fitter_state.hpp"
#include "spectrel/rendering/plot_state.hpp"
#include "ui/ui.hpp"

namespace Spectrel {

// The K-alpha doublets (angstrom): alpha1 and alpha2 of Cu, Mo, Co, Fe.
struct K_Alpha {
    const char* anode;
    double alpha1, alpha2;
};
inline constexpr K_Alpha K_Alpha_Table[4] = {
    {"CU", 1.540598, 1.54439}, {"MO", 0.70926, 0.71354}, {"CO", 1.78892, 1.79285}, {"FE", 1.93608, 1.94002}};

// Format-number constants and range bounds.
inline constexpr int Format_Xyy = -2, Format_Sgf = -1, Format_Seq = -10, Format_Tof = 11, Format_Qtf = 100,
                     Format_Mic = 201, Format_Whp = 202, Format_Ass = 203, Format_Ipc = 204;

enum class Y_Scale { Linear, Sqrt, Log, Y_Q2 };

// One pattern's source file.
struct Data_File_Features {
    int format = 0;
    std::string file_name, title, path_name, label;
    bool operator==(const Data_File_Features&) const = default;
};
// The plot record of one curve, in the order the settings file lists it.
struct Pattern_Features {
    int color = 0, marker = 0;
    float size = 0;
    int style = 0, pen_width = 0;
    bool operator==(const Pattern_Features&) const = default;
};
// One entry of the reflection list.
struct Reflection {
    int i[5] = {};
    std::string hkl_label;  // "(  h  k  l)"
    float r[6] = {};
    // Of a profile file: the tick row, the propagation vector (0 none), the
    // wavelength number and its value.
    int phase = 0, k_index = 0, wave_index = 0, h = 0, k = 0, l = 0;
    float lambda = 0;
    bool operator==(const Reflection&) const = default;
};

// The program-wide state. Fields are grouped as the routines that own
// them use them; the later parts of the shell fill in what they own.
//
// Other parts of the plotter name some fields differently; they are the
// same member:
//   nombre_de_diagrammes             -> nb_patterns
//   file_loaded, file_status_ok,
//   file_read_ok (of the readers)    -> file_read_ok
//   courbe_calculee, extra_pattern   -> calc_curve
//   spectrel_folder                  -> spectrel_directory
//   work_dir                         -> working_directory
//   chosen_file                      -> selected_file
//   show_help_files                  -> help_files_on
//   current_file                     -> file_name
struct Spectrel_Params {
    // Counts and slots.
    int Max_Patterns = 15, Max_Points = 50000, Max_Refl = 6000;
    int nb_patterns = 0, nb_plotted = 0, current_pattern = 0, one_pattern = 0;
    bool same_for_all = false, only_one_file = false, calc_curve = false, room_for_calc = true;
    int plot_first = 1, plot_last = 1, plot_step = 1;
    std::vector<bool> trace_pattern;

    // Reading.
    int format_number = 0;
    bool read_ok = false, dialog_ok = false, list_read = false, spx_read = false;
    std::string file_name, file_name_copy, selected_file, working_directory, short_name;
    std::map<int, std::string> command_file_names;  // the name each open command offers next
    std::vector<std::string> list_file_names;       // the per-pattern file-name list
    std::string sgf_file_name, spx_file_name, last_data_file, buffer_title, main_title;
    bool command_line_mode = false, command_file_mode = false, file_read_mark = false;
    std::string command_file_extension = ".cmd";
    int default_formats[3] = {1, 56, 101};  // .dat, .uxd and .prf on the command line

    // Kind of loaded data.
    bool tof_data = false, cw_data = true, energy_data = false, sxtal_data = false, sxtal_scan_file = false,
         scan_data = false, multiscan_read = false, xrdml_multi = false, raw_data = false, rietveld_plot = false,
         plot_file_loaded = false, prf_file_loaded = false, profile_loaded = false, qtf_loaded = false,
         korvel_prf_loaded = false, jana_prf_loaded = false, pat_loaded = false, sxtal_vs_stl = false,
         instrument_data = false, sections_file = false, whp_plot = false, ass_plot = false,
         sgf_features = false, irf_curve = false, fwhm_curve = false, xyy_file = false;
    // A linear fit drawn over a microstructure plot: the plot then takes the
    // patterns' own styles (the fitted line's among them), not the
    // microstructure styles.
    bool linear_fit_plot = false;
    bool Microstructure_Styles() const { return plot_file_loaded && !linear_fit_plot; }
    int nb_sections = 0;
    bool sections_chosen[8] = {};
    bool profile_kind[7] = {};  // formats 100 to 106
    bool uxd = false, dql = false, udf = false, jcp = false, csv = false, xrdml = false, txt = false, asc = false,
         qtf = false;

    // Plot state.
    int X_space = 1;
    bool x_space_relabelled = false;
    Y_Scale y_scale = Y_Scale::Linear, default_y_scale = Y_Scale::Linear;
    // hidden_parts: the parts behind each pattern are drawn (no hiding
    // polygons), as at start.
    bool hidden_parts = true, lines_3d = false, order_positive = true, error_bars = false, hide_excluded = false;
    double step_3d = 0, frame_width = 1;
    int nb_excluded = 0;
    std::vector<std::pair<double, double>> excluded;
    LTCX_UI::Colour background_brush{255, 255, 255}, background_text{0, 0, 160}, plot_background{255, 255, 255},
        frame_colour{0, 0, 0};
    double Xmin = 0, Xmax = 1, Ymin = 0, Ymax = 1, dX = 0, dY = 0;
    bool auto_x_graduations = true, auto_y_graduations = true;
    double export_x1 = 0, export_x2 = 0, export_step = 0;
    int landscape = 1;
    std::string x_legend, y_legend, plot_title;
    bool legend_defined = false, styles_set = false, multi_curve = false;
    bool colored_tics = false, jana_prf_xcorr = false, tics_out_of_range = false,
         write_y_negative_graduations = false, file_name_shown = false, file_names_window = false;
    bool printing = false;
    // Text colours (main legend, X legend, Y legend, X graduations, Y
    // graduations, indices) and fonts (the same and the file names).
    LTCX_UI::Colour text_colours[6] = {};
    LTCX_UI::Font_Spec text_fonts[7] = {};
    bool x_legend_font_chosen = false;
    int point_mode = 0;  // 0 none, 1 background points, 2 selected points, 3 add peaks, 4 remove peaks
    int added_or_removed = 0;

    // Points and peaks.
    bool peaks_shown = false, backgr_shown = false, peaks_from_search = false, backgr_from_search = false;
    int nb_peaks = 0, nb_selected = 0, nb_backgr = 0;
    int mouse_mode = 0;
    bool prn_output = false, fit_mode = false, refl_file_read = false, hkl_indices_shown = false;

    // Wavelengths. wavelength_known and p1_known: a change of X space had
    // the wavelength (time-of-flight or energy coefficient) it needed.
    bool wavelength_known = false, p1_known = false, new_wavelength = false;
    // The outcome of the last change of X space (transf_x_space): its
    // values converted and the axis retitled, or one of its steps refused
    // (a question cancelled), which leaves the later steps undone.
    bool x_space_converted = false, x_conversion_refused = false;
    std::vector<double> wavelength;

    // Logging and folders.
    bool log_file_on = false, skip_exit_message = false;
    std::string log_file_name = "spectrel.log", spectrel_directory, korvel_directory, korvel_dir_file;
    bool korvel_env_defined = false;
    std::string viewer_paths[6], kind_file_names[5];
    int last_answer = 0;
    std::string message;

    // Programs.
    std::string korvel_program, kvc_file, last_command, redo_new_name, redo_kvc_name;
    bool redo_refinement = false, redo_copy = false, help_files_on = false, sigma_arrays = false;
    // The REDO button's program: its arguments and the folder it runs in.
    std::vector<std::string> redo_arguments;
    std::string redo_folder;
    // The programs of the suite the menus start, as the settings name them.
    std::string program_dicvol = "Wdicvol06", program_treor = "wtreor90", program_ito = "wito15",
                program_supercell = "supercell", program_tabrell = "tabrell", program_gvaldris = "gvaldris",
                program_jorren = "jorren";

    // Sequential runs.
    std::string seq_data_code, seq_extension, seq_temperatures_file, seq_file, seq_hkl_file, seq_dis_file,
        seq_mic_file, seq_first_title, seq_last_title, seq_dat_name, seq_hkl_name, seq_dis_name, seq_mic_name,
        seq_script_name;
    int seq_first = -1, seq_last = -1, seq_nb_files = 0, seq_format = Format_Seq, prf_nb_phases = 0;
    bool seq_run = true, seq_script = true, seq_skip_bck = true, seq_loaded = false, seq_hkl_loaded = false,
         seq_dis_loaded = false, seq_mic_loaded = false, file_order = false, selection_made = false;
    // Sequential result curves: the reflection and distance lists, the item
    // plotted of each, the microstructure quantity and the run's data files.
    int nb_reflections = 0, current_reflection = 0, nb_distances = 0, current_distance = 0, nb_data_files = 0;
    std::vector<std::string> distance_labels;
    std::string seq_quantity = "Size";
    // The data on display come from the multi-detector reader (the summation
    // programs are told its file).
    bool multi_detector_loaded = false;

    // Pattern tables: X and Y of every slot (the point count is their size),
    // the per-pattern file names and wavelengths.
    std::vector<std::vector<float>> X, Y;
    std::vector<std::string> pattern_file_names;
    std::vector<std::vector<float>> sigY;
    std::vector<float> jana_x_read, jana_x_corrected;  // filled by the Jana profile reader
    std::vector<double> coef_mult_X, coef_mult_Y;
    std::vector<std::string> pattern_short_names;
    bool fixed_range = false;
    // Display switches of the Rietveld and calculation menus.
    bool zero_line = false, y_equals_x_line = true, centroid = false;
    int reflection_text_rows = 0, profile_phases = 0;
    // The data file the last profile fit started on, and its format.
    std::string fit_data_file;
    int fit_format = 0, iresol = 0;
    bool fit_from_file = false, fit_file_cw = false, fit_file_tof = false;
    std::string integration_file;
    LTCX_UI::Colour excluded_colour{200, 200, 200};
    double x_shift = 0, y_shift = 0, x_offset = 0, y_offset = 0;
    std::vector<double> pattern_x_offset, pattern_y_offset;  // per slot, set by the offset dialog
    std::vector<float>& X_Of(int pattern) { return Slot(X, pattern); }
    std::vector<float>& Y_Of(int pattern) { return Slot(Y, pattern); }

    // Loading (the frame of every data file and its readers).
    bool multi_column_xy = false, scan_sequence = false, scan_mode = false, fixed_legends = false,
         keep_labels = false, user_x_legend = false, philips_multi_scans = false, isis_data_loaded = false,
         same_wavelength = true, single_crystal_prf = false, distance_prf = false, fwhm_shown = false,
         dql_file = false, uxd_file = false;
    double default_wavelength = 1.540598, default_wavelength2 = 1.54439, default_intensity_ratio = 0.5,
           common_wavelength = 0;
    int npts_read = 0;
    // What a scan file says of its drive (the X is 2theta, a scan drawing)
    // and of its date.
    bool x_is_2theta = true, scan_plot = false;
    // The scan a reader is filling: first and last X and the step.
    double x_start = 0, x_end = 0, x_step = 0;
    std::string date_measured;
    bool write_file_name = false;  // the loaded file was written by the plotter
    // Which other program's profile is shown, and its phase count.
    bool debvin_gra_loaded = false, xnd_prf_loaded = false, xnd_hkl_file = false;
    int nb_phases = 0;
    bool mic_hkl = false;  // the microstructure points have reflection records
    // The format lists: the last choice of each, and the label and file
    // patterns of the format chosen.
    int last_data_format = 1, last_raw_data_format = 56, last_rietveld_format = 101;
    std::string format_filter[2];
    bool show_reflection_positions = false;
    // Single-crystal profile files: the plot kind (1 F2calc against F2obs,
    // 2 intensity against sin(theta)/lambda, 3 flipping ratios; negative in
    // the settings: sorted too) and the sort by X.
    int sx_plot = 1;
    // The profile files of the opened one's folder, for the previous and
    // next commands; the reflections a powder-CIF profile keeps.
    std::vector<std::string> folder_file_list;
    int folder_prf_count = 0, prf_position = 0, cif_nb_reflections = 0;
    // Data blocks read from the open powder CIF profile since it was last
    // rewound (its reader counts them; 2015 and 2016 step through them).
    int cif_block = 0;
    bool folder_stepping = false;
    bool sx_sort_by_x = false;
    // The peaks of the fitter's last .qtf file.
    struct Fitted_Peak {
        float intensity = 0, fwhm = 0, eta = 0;
        bool operator==(const Fitted_Peak&) const = default;
    };
    std::vector<Fitted_Peak> fitted_peaks;
    // Profile files of the refinement program.
    float prf_glb1 = 0, prf_glb8 = 0, prf_glb9 = 0;
    int prf_layout = 0;
    std::string prf_title, prf_cell_text, prf_space_group_text, prf_file_name;
    bool exclude_cell_from_title = false, wavelength_from_file = false, tof_coefficients_from_file = false,
         keep_x_range = false;
    // The X-space conversions: the zoom limits beside the plot's (Xmin,
    // Xmax) and the data's, the zero-shift or calibration coefficients, and
    // the answers of the wavelength and p1 questions. The zoom limits (and
    // the Y pair) are those the full view set last, or the zoom dialog: the
    // dialog shows them.
    double x_zoom_min = 0, x_zoom_max = 1, y_zoom_min = 0, y_zoom_max = 1;
    double zero_z1 = 0, zero_z2 = 0, zero_z3 = 0;
    bool wavelength_ok = false, p1_confirmed = false;
    // The first pattern as loaded, restored after a profile fit.
    struct Saved_Pattern {
        std::vector<float> x, y, sigma;
        bool cw = true, tof = false;
        std::string main_title, file_name, selected_name;
        int format = 0;
        bool operator==(const Saved_Pattern&) const = default;
    } saved_first;

    // Start-up: folders, settings and directory files.
    std::string settings_file, spectrel_dir_file, dicvol_ini_file, treor_ini_file;
    // Why the settings file of the start folder or of the last working
    // folder was passed over (another user's file there); blank when it is
    // read. The settings choose the programs the menus start and where the
    // log goes: in a shared folder only the user's own file is read.
    std::string settings_passed_over;
    bool spectrel_env_defined = false, follow_tkr_folder = false;
    int io_status = 0, message_answer = 0;
    bool file_read_ok = true;
    std::string message_text;

    // The work arrays sized by allocate_arrays from the three dimensions
    // (per pattern: Max_Patterns; the point arrays X, Y and code hold one
    // vector a slot, reserved to Max_Points, whose size is the point count).
    bool arrays_allocated = false;
    std::vector<Data_File_Features> data_file;
    std::vector<std::string> spectrel_data_file, spectrel_raw_data_file, prof_fit_file, MIC_file;
    std::vector<int> MIC_Format_Fichier, KV_format, nombre_de_points, fit_point;
    std::vector<std::vector<int>> code;
    std::vector<double> total_coef_mult_X, total_coef_mult_Y, offset_X, offset_Y, total_offset_X, total_offset_Y;
    std::vector<float> Xmin_of, Xmax_of, Ymin_of, Ymax_of;  // per pattern (Xmin ... are the plot's)
    std::vector<std::string> diffractometer;
    std::vector<float> Moniteur, step_size, longueur_d_onde, p1, p2, temperature;
    std::vector<Pattern_Features> pattern, set_pattern, PRF_pattern, set_PRF_pattern, QTF_pattern, set_QTF_pattern,
        MIC_pattern, set_MIC_pattern;
    std::vector<bool> trace_section;
    std::vector<Reflection> H_ref;
    std::vector<float> ALOW, AHIGH;
    std::vector<std::string> vecteur_k;  // 16 x 64
    std::vector<bool> write_indices_reflexion, write_position_reflexion, write_d_reflexion;
    std::vector<std::string> version;
    std::vector<int> nb_dos_arg;
    std::vector<bool> korvel_progr;
    std::vector<std::string> user_progr_name, user_progr, user_progr_help;
    std::vector<int> user_progr_link;
    std::vector<std::string> link_exe, link_exe_help;
    std::vector<bool> link_exe_log;
    std::vector<std::string> web_site_name, web_site_address, web_site_comment, user_file_extension, user_file_name;
    // Sized by the settings reader and the readers.
    std::vector<int> sigma, raw_sigma;
    // Temporaries (allocate_tmp_arrays).
    std::vector<float> tmp_ALOW, tmp_AHIGH, tmp_X, tempo_X, tmp_Y, tempo_Y, tmp_sigY;
    std::vector<int> tmp_int;

    // Defaults of the reset without a field elsewhere.
    std::string axis_title[33];  // 1..32
    double eps = 1.0e-6, instrm_factor = 1.0, cell[6] = {10, 10, 10, 90, 90, 90}, cell_volume = 1000;
    double prf_tics[2] = {20, 1}, prf_diff_shift = 0.1875;
    bool write_X_graduations = true, write_Y_graduations = true, powder_toolbar_on = true;
    int doublet_choice = 1;
    std::string plotted_quantity = "intensity";
    double data_xmin = 1e9, data_ymin = 1e9, data_xmax = -1e9, data_ymax = -1e9;
    // The fitter's two peak tables.
    std::vector<int> fit_peak_int = std::vector<int>(3000);
    std::vector<short> fit_peak_short = std::vector<short>(3000);

    // General settings sections.
    bool keep_repeated_x = false, debug_mode = false, kvc_history = false, locked_cursor = false,
         peak_search_write_d = false, peak_search_write_2t = false, copy_new_to_kvc_box = true, data_cps = false,
         data_cps_given = false;
    int max_write_filenames = 0;
    double window_x = 0.1, window_y = 0.1, window_width = 0.8, window_height = 0.8;
    std::string help_viewer = "winhlp32";
    double screen_width = 1024, screen_height = 768, shift_x = 0, shift_y = 0, offset_x = 0, offset_y = 0;
    double peak_threshold = 0.02, shoulder_threshold = 2.0, background_threshold = 0.05;

    // The peak list of the plot (position, intensity, background), and the
    // propagation-vector search's settings kept from one file to the next.
    struct Peak {
        float position = 0, intensity = 0, background = 0;
        bool operator==(const Peak&) const = default;
    };
    std::vector<Peak> peak_list;
    struct Vectrix_Module {
        std::string title, tolerance = "0.3", k_range = "0.0  0.5   0.0  0.5   0.0  0.5", k_div = "100  100  100",
                                       wavelength_text, file_name;
        float wavelength = 0, base_level = 0;
        bool short_output = false, long_output = false, no_output = false, special_k = false;
        bool operator==(const Vectrix_Module&) const = default;
    } vectrix;

    // Whether the reflection file beside an XND profile was found.
    bool xnd_reflections_found = false;
    // The file pattern of the buffer file ("*.dat") and the file last
    // chosen for the removal of blank lines.
    std::string buffer_extension, empty_lines_file;

    // Files this run wrote where the shell deletes them at exit (the
    // reflection lists of the profile commands): only these are deleted.
    std::vector<std::string> scratch_files;

    // Step-scan, GSAS and scan-file readers: the mean number of counters a
    // point of the last INSTRM 1 or 6 file had (the INSTRM 0 writer uses
    // it), the X kind the first GSAS file decided (0 none yet, 1 constant
    // wavelength in centidegrees, -1 time of flight), and the slide show
    // through the scans of a scan file (its stop flag, step and stop box).
    double mean_detector_number = 1.0;
    int gsas_data_type = 0;
    bool hklrama_stop = false;
    int hklrama_step = 1;
    bool hklrama_box_open = false;

    // What the settings file gives of file kinds, formats, the instrument,
    // web links and the folder file, kept whole by init_param (only a
    // reading of the settings sets it).
    struct Settings_Values {
        int nb_user_files = 0, nb_web_sites = 0;
        // The filters of the format lists beside their labels (the labels
        // are spectrel_data_file and the other lists).
        std::string data_file_extension[16], raw_data_extension[8], prof_fit_extension[7], MIC_extension[4];
        int cmdline_mic_value = 1;
        double my_resolution[6] = {};  // U, V, W, X, Y, Z
        bool my_resolution_given = false, intrinsic_profile = false;
        int my_ireso = 0;
        double my_lambda1 = 1.5406, my_lambda2 = 1.54439, my_lambda_ratio = 0.5, my_wave_extra = 0;
        std::string my_irf_file;
        int lines_step_3d = 0;
        // The folder file spectrel.dir: the last file of each kind and its format.
        std::string last_pattern_file, last_raw_file, last_prf_file, last_sgf_file;
        int dir_format_number = 0;
        bool operator==(const Settings_Values&) const = default;
    } settings;

    bool operator==(const Spectrel_Params&) const = default;

  private:
    static std::vector<float>& Slot(std::vector<std::vector<float>>& t, int pattern) {
        if (int(t.size()) < pattern) t.resize(std::size_t(pattern));
        return t[std::size_t(pattern - 1)];
    }
};

// A toolbar with the states and tooltips of its buttons.
struct Spectrel_Toolbar {
    LTCX_UI::Toolbar bar;
    std::map<int, LTCX_UI::Button_State> states;
    std::map<int, std::string> tooltips;
};

// The main window's frame: status-field records, toolbar group flags and
// the log window.
struct Menu_Module {
    std::vector<LTCX_UI::Status_Field> status_fields = std::vector<LTCX_UI::Status_Field>(6);
    int nb_status_fields = 6;
    bool nav_buttons_shown = false, hkl_buttons_shown = false, prf_buttons_shown = false,
         dist_buttons_shown = false;
    LTCX_UI::Window_Id log_window = LTCX_UI::No_Window;
    bool log_failure_told = false;  // a log that cannot be written is said once a session
    // The report of the last constant-time normalisation, left open.
    LTCX_UI::Window_Id normalization_window = LTCX_UI::No_Window;
    bool powder_toolbar_shown = false;
    // The two toolbars as described at the start, each with the states and
    // tooltips it had when it was last on the window.
    Spectrel_Toolbar powder_toolbar, single_crystal_toolbar;
    bool toolbar_on_window = false;
    // The modeless box shown while a file is read.
    LTCX_UI::Window_Id reading_box = LTCX_UI::No_Window;
    // The guide, news and settings windows, one of each.
    LTCX_UI::Window_Id spectrel_guide_window = LTCX_UI::No_Window, spectrel_news_window = LTCX_UI::No_Window,
                       korvel_news_window = LTCX_UI::No_Window, korvel_guide_window = LTCX_UI::No_Window,
                       dicvol_guide_window = LTCX_UI::No_Window, treor_guide_window = LTCX_UI::No_Window,
                       supercell_guide_window = LTCX_UI::No_Window, settings_window = LTCX_UI::No_Window;
};

struct Session;
// A routine of the readers, the drawing and dialogs or the calculations:
// its text argument as the command passes it ("" when none).
using Routine = std::function<void(Session&, std::string_view argument)>;

// The end of the program from inside a routine (a failed allocation at
// start-up): main returns `code`.
struct Program_End {
    int code = 1;
};

// The refinement run and what follows it: the AFTER KORVEL RUN choices,
// the editor, what the last run read from its control file and the child
// it started. A member of the session, so the resets of the plot state
// leave it alone.
struct Korvel_Run_State {
    bool plot_prf_after_run = true, edit_kvc_after_run = false, edit_new_after_run = false,
         tabrell_after_run = false, draw_kvw_after_run = false;
    std::string editor_program = "xdg-open";
    int kvc_nb_patterns = 0;
    bool kvc_multi_pattern = false;
    std::string job_code, new_kvc_file, last_prf_file, scene_file;
    long child_pid = 0;  // the refinement run started without waiting (0: none)
    // The program lines of the editor and of the refinement program; the
    // terminal of the command window.
    int editor_line = 3, korvel_line = 1;
    // The program line of each fixed program, in the table's key order
    // (0: none), so the settings writer can give each its kind back.
    int fixed_program_line[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    std::string korvel_console_program = "kv2k";
    std::string terminal_program = "x-terminal-emulator";
    // The file of each kind edited last (.kvc is st.kvc_file).
    std::string dicvol_input_file, treor_input_file, ito_input_file, pik_input_file, sat_input_file;
};

struct Session {
    explicit Session(LTCX_UI::Kit& k);
    // The process environment (tests put their own).
    std::function<std::string(const std::string&)> environment = [](const std::string& name) {
        const char* v = std::getenv(name.c_str());
        return std::string(v ? v : "");
    };
    // A stand-in for the memory limit in tests: an allocation of more
    // elements than this fails (0: no limit).
    std::size_t allocation_limit = 0;
    // Told every command number the command routine is given.
    std::function<void(int)> on_command;
    // Told the name of each start-up step as it begins (tests follow them).
    std::function<void(std::string_view)> on_step;
    LTCX_UI::Kit& kit;
    Spectrel_Params st;
    Menu_Module menus;
    // The plot's frame, graduations, drawing records and fonts.
    Plot_State plot;
    Korvel_Run_State run;
    // The built-in peak fitter's jobs, TCH split and instrument resolution.
    Fitter_State fitter;
    // Routines by name; a name without an entry shows " => Not yet built: NAME".
    std::map<std::string, Routine, std::less<>> routines;
    // The item tables of the dialogs, by routine (built at their first call).
    std::map<std::string, std::shared_ptr<void>, std::less<>> dialog_tables;
    // The data file being loaded, open for its reader.
    std::ifstream unit1;
    // Where the text of unit 1 begins: after a UTF-8 byte-order mark, if any.
    std::streamoff unit1_start = 0;
    // The powder CIF profile, kept open between its data blocks.
    std::ifstream cif_unit;
    bool quit = false;       // set by the exit: the message loop ends
    bool command_file_failed = false;  // a command file's line was refused: the run ends 1
    bool main_open = false;  // the main window is built
};

// Runs a routine of the table (or its not-yet-built body).
void Call(Session& s, std::string_view name, std::string_view argument = {});

// The command routine: 1 handled, 0 left to the kit (bit 16384 set, not Exit).
int rw_control(Session& s, int command);
inline constexpr int Kit_Exit = 16385, Kit_Own = 16384;

// The commands that do more than the shape of the tables (the File
// menu's opens and selections, the choosers, the point and search
// commands, the X-space changes); false for another number.
bool Special_Command(Session& s, int command);
// Those of the Calculations, Rietveld plot options and Text menus.
bool Calculation_Command(Session& s, int command);
// Those of the Plot, Options and X space menus that change a setting.
bool Plot_Command(Session& s, int command);
// Those of the External applications, Tools and Help menus and of the
// toolbar that start programs or move the plot window.
bool Tool_Command(Session& s, int command);
// The bare name (`short_name`) and the folder (`working_directory`, with its
// separator) of a chosen path.
void Split_Path(Session& s, const std::string& path);
// The name the file selector of open command cmd offers while the command
// has none of its own: the last file of its kind that spectrel.dir kept
// (101 patterns, 102 raw data, 103 profiles, 112 plot groups).
std::string Last_File_Of_Kind(const Spectrel_Params& st, int cmd);
// A line to the log when logging is on.
void Log(Session& s, std::string_view line);
// A box of the dispatcher: text, title, the exclamation icon or none.
void Box(Session& s, const std::string& text, const std::string& caption, bool exclamation = false);

// The rows of the command tables.
struct Command_Row {
    int command;
    const char* label;
    const char* log;
    bool needs_data;
    const char* routines;  // "name;name(arg)"
    bool redraws, menus;
};
const std::vector<Command_Row>& Command_Rows();
const Command_Row* Find_Command(int command);

// Menus, toolbar, status bar.
// The menu tree: the bar's eleven menus and every list below them.
enum class Menu_At { Enabled, Greyed, Separator, Submenu, Submenu_Greyed, Help_Check };
struct Menu_Row {
    const char* place;  // "m.i.j": item j of the list opened by item i of menu m
    int command;        // 0 for a separator or a submenu heading
    const char* text;   // empty where the settings give it
    const char* help;
    Menu_At at;
};
struct Menu_Bar_Row {
    const char* text;
    const char* help;
};
extern const Menu_Bar_Row Menu_Bar[11];
const std::vector<Menu_Row>& Menu_Rows();
// The text and help of an item, those of the settings filled in.
std::pair<std::string, std::string> Menu_Texts(const Spectrel_Params& st, const Menu_Row& row);
LTCX_UI::Menu menu_definition(const Spectrel_Params& st);
// The prompts and the states at creation, given to the open window.
void Menu_States_At_Start(Session& s);
// The toolbars (62 and 26 places), their switch and the REDO button.
Spectrel_Toolbar powder_toolbar_definition(const Spectrel_Params& st);
Spectrel_Toolbar single_crystal_toolbar_definition(const Spectrel_Params& st);
void set_powder_toolbar(Session& s);
void set_single_crystal_toolbar(Session& s);
void update_toolbar_redo(Session& s, std::string_view command);
// The 16 x 16 picture of a toolbar place by its picture name (blank for a
// name that is not one of the toolbars').
LTCX_UI::Toolbar_Icon Toolbar_Picture(std::string_view name);
void modification_menus(Session& s);
void redefinition_menus(Session& s);
void modif_powder_toolbar(Session& s);
void modif_toolbar(Session& s, std::string_view code);
void effacer_ecran(Session& s);
void introduction_proc(Session& s);
void general_status_bar(Session& s);
void new_status(Session& s);
void clear_status(Session& s);
void set_status_bar(Session& s);  // the six records to the kit
// The log: spectrel.log and the window "Log file:".
void write_log_file(Session& s, std::string_view message);
// Text added at the end of spectrel.log (never through a link at its name);
// the first failure of a session is said in a box.
void Add_To_Log(Session& s, std::string_view text);
// The same for the integration file of the working folder, each failure said.
void Add_To_Integration_File(Session& s, std::string_view text);
// " Date: dd/mm/yyyy     Time: hh:mm:ss" of the clock now.
std::string Log_Date_Line();
// The exit: false when the user declines.
bool shutdown_check(Session& s, LTCX_UI::Window_Id window);
// The reset of the state and of the frame.
void init_param(Session& s);
void reinitialisation(Session& s);
void warning_no_file(Session& s);
void definition_couleurs(Session& s);

// The work arrays: sized from the three dimensions; a failure at start-up
// or in a reset ends the program through write_err.
void allocate_arrays(Session& s);
void allocate_tmp_arrays(Session& s);
void deallocate_arrays(Session& s);
[[noreturn]] void write_err(Session& s, std::string_view label);
// A reader's growth of the point arrays to n points: X, Y, code and the
// per-point temporaries grow together keeping their contents; false (and
// the arrays as they were) when the memory is not there.
bool verif_allocate_xy(Session& s, int n);
bool verif_allocate_reflexions(Session& s, int n);

// Start-up: folders, settings file and dimensions; the whole start.
void read_dimensions(Session& s);
// The settings file is there and may be read (not passed over).
bool Settings_Readable(const Session& s);
void get_dimensions_arrays(Session& s);
void get_tkr_working_directory(Session& s);
void windows_or_dos_version(Session& s, int i);
// The folders of the environment: KORVEL, then SPECTREL or KORVEL's
// folder; `announce` shows the box when neither is set.
void Read_Environment(Session& s, bool announce);
// The start-up steps after the kit is up; returns the exit code.
int Start_Spectrel(Session& s, const std::vector<std::string>& words);
// The program on a kit: its session made afresh and started on the command line's words.
int SPECTREL_MAIN(LTCX_UI::Kit& kit, std::span<const std::string> args);

// The settings file, every section (its own values where one is missing),
// then the folder file spectrel.dir; report_errors allows the one box.
void read_spectrel_set(Session& s, bool report_errors);
// Reads forward in `in` to the first line holding `title` (without case);
// false at the end or when that line is a comment.
bool recherche(std::istream& in, std::string_view title);
// Blank-separated words of a line (a leading quoted title one word); sets
// file_read_ok to false for a blank line or a "-NaN" word (with a box).
int nombre_de_colonnes(Session& s, std::string_view line);

// Text and value utilities.
// Case: lower_case in place over the whole text; l_case and u_case copies
// (ASCII letters only, other bytes never change).
void lower_case(std::string& text);
std::string l_case(std::string_view text);
std::string u_case(std::string_view text);
// Leading c characters dropped, the text left-adjusted after each one
// ("# # title" with c '#' gives "title").
void remove_character_left(char c, std::string& text);
// Every occurrence of the character c removed.
void without_car(std::string& text, char c);
// Every occurrence of `old_piece` replaced by `new_piece` (which must not
// hold it); the text keeps its length when it has one to keep.
void replace_car(std::string& text, std::string_view old_piece, std::string_view new_piece);
// 1 when the first character is an ASCII letter, else 0.
int test_alpha_character(std::string_view text);
char verif_logical_item(bool flag);
// The next line not beginning with "!" (left-adjusted); false at the end
// of the file (the line is then blank).
bool get_texte(std::istream& in, std::string& line);
// The width a value needs: integer kind (decimals 0) or fixed point.
struct Write_Format {
    int width = 1, decimals = 0;
};
Write_Format format_ecriture(float x, int decimals);
std::string remove_car(std::string_view text, std::string_view piece);
void get_name_directory(std::string_view path, std::string& name, std::string& folder);
void test_extension(std::string& file_name, std::string_view extension);
// value(esd): 12.345(6) is 12.345 and 0.006; false when no number reads.
bool get_value_esd(std::string_view text, float& value, float& esd);
// "RGB(r,g,b)" as r + 256 g + 65536 b; false (colour unchanged) when bad
// or a component lies outside 0..255.
bool decode_rgb_color(std::string_view text, long& colour);
std::string get_rgb_color(long colour);
// The decimals a value needs, at most nmax (1 to 8).
int determ_format(float x, int nmax = 8);
// The shortest fixed-point text of a value.
std::string transf_variable_text_formate(float x);
// The report of a failed file operation (io_status > 0): box and log lines.
void gestion_des_erreurs(Session& s, std::string_view file, const std::string* message = nullptr);
// A pair outside the data or without a range put back into a usable,
// ascending one.
void test_min_max(const Spectrel_Params& st, double& xmin, double& xmax, double& ymin, double& ymax);
void determine_indice(Session& s, float x, int& index);
void wait(Session& s, double seconds);
// The main window, its paint procedure and its message loop.
void rw_main(Session& s, bool loop);
void message_loop(Session& s);

// The command line: the words after the program's name, as the platform
// split them (a quoted name with blanks is one word).
void ligne_commande(Session& s, const std::vector<std::string>& words);
// The format number of a file name by its extension (any case); unchanged
// when the name holds no ".". Sets the format-variant flags.
void get_numero_format(Session& s, std::string_view file_name, int& format_number);
bool test_format(int format_number);
// Reads `file_name` (or the listed files) with the format; true when the
// number lies outside every known group.
bool lecture_fichier_cmd(Session& s, int format_number);
void plot_from_cmd(Session& s, bool ok);
// The instrument codes of the refinement program as format numbers; 0 for
// a code that has none.
int Instrument_Format(int code);

// The viewers, the PDF reader and the browser of the settings, started
// without waiting (viewer_paths: browser, PostScript, PDF, bitmap, HPGL,
// CIF; kind_file_names: PDF, PostScript, bitmap, HPGL, CIF).
void launch_appli(Session& s, std::string_view kind);
void run_ps_viewer(Session& s);
void run_bmp_viewer(Session& s);
void run_hgl_viewer(Session& s);
void run_viewer(Session& s, std::string_view kind);
void run_pdf_reader(Session& s, std::string_view document);
void launch_browser(Session& s, std::string_view key);

// Command files: every keyword line through the routines of the menus in
// their "CMD" mode.
void run_command_file(Session& s, const std::string& path);
// Puts two limits in increasing order; not-a-number values stay as they are.
void permut_real(float& a, float& b);

}  // namespace Spectrel
