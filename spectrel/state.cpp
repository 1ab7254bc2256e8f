// The work arrays of the program state, the defaults, the copy of the
// settings' plot records and the full reset.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <new>

#include "math/files.hpp"
#include "spectrel/calc/calc.hpp"
#include "spectrel/export/plot_group.hpp"
#include "spectrel/spectrel.hpp"
#include "spectrel/text/text.hpp"

namespace Spectrel {

namespace {

// Sizes one array to n elements of `value` (a negative extent counts as 0);
// false when the memory is not there (or over the test limit).
template <class T, class V>
bool Size(Session& s, std::vector<T>& a, long n, const V& value) {
    // The test comes before the cast because a negative long cast to size_t would wrap to a huge
    // count. With n = -3 the array becomes empty and the call still succeeds.
    const std::size_t count = n > 0 ? std::size_t(n) : 0;
    // A limit of 0 means no limit. The limit counts elements, not bytes, and is itself allowed:
    // with a limit of 1000, n = 1000 passes and n = 1001 is refused before any memory is asked
    // for.
    if (s.allocation_limit != 0 && count > s.allocation_limit) return false;
    try {
        // The new array is built beside the old one and swapped in once complete, so a failure
        // leaves `a` with its former contents. On success nothing of the old contents survives,
        // unlike with resize. T(value) turns the callers' plain 0 or "" into the element type.
        std::vector<T> fresh(count, T(value));
        a.swap(fresh);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Since write_err does not return, code after a Must can rely on the array having its full size.
// The label is the array name that the user reads in the message.
template <class T, class V>
void Must(Session& s, std::vector<T>& a, long n, const V& value, std::string_view label) {
    if (!Size(s, a, n, value)) write_err(s, label);
}

// The point arrays of every slot reserved to `points` (their size is the
// point count, kept).
bool Reserve_Points(Session& s, std::vector<std::vector<float>>& a, int slots, int points) {
    const std::size_t n = points > 0 ? std::size_t(points) : 0;
    // The limit is held against the sum over the slots, so 4 slots of 1000 points count as 4000
    // elements, whereas Size counts one array alone.
    if (s.allocation_limit != 0 && n * std::size_t(std::max(slots, 0)) > s.allocation_limit) return false;
    try {
        // resize keeps slots that are already there, points included, which is why allocate_arrays
        // clears the array first. A failure part way leaves some slots reserved and others not;
        // the callers answer it with write_err, which releases them all.
        a.resize(std::size_t(std::max(slots, 0)));
        for (auto& v : a) v.reserve(n);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Removes trailing spaces only; leading spaces, tabs and line ends stay. Text made of spaces alone
// comes back empty, which the callers use as their test for a blank setting.
std::string Trim(std::string t) {
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
}

}  // namespace

// The common end of a failed allocation: tell the user, release the arrays, then leave by throwing
// Program_End. Callers are written as if control never comes back, so a version that returned
// would let them go on with arrays of the wrong size.
[[noreturn]] void write_err(Session& s, std::string_view label) {
    std::string l(label);
    l = Trim(l);
    s.kit.Show_Message_Box({"! Problem to allocate memory for \"" + l + "\" array: Program will be stop!",
                            "Spectrel message: memory allocation: ", LTCX_UI::Buttons::Ok, LTCX_UI::Icon::Stop, 1});
    // This may run when allocate_arrays is only half done. That is no problem, because releasing
    // an array that is still empty does nothing.
    deallocate_arrays(s);
    throw Program_End{1};
}

// Sizes the arrays from Max_Patterns, Max_Points and Max_Refl, which must therefore hold their
// final values before the call. The zeros and blanks stored here are just a start: init_param
// afterwards puts in the working defaults, such as 1.0 for the multipliers and -99 for KV_format.
// The first failure ends the program through write_err.
void allocate_arrays(Session& s) {
    Spectrel_Params& st = s.st;
    const long np = st.Max_Patterns, npt = st.Max_Points;
    Must(s, st.data_file, np, Data_File_Features{}, "data_file_features");
    Must(s, st.spectrel_data_file, 16, "", "spectrel_data_file");
    Must(s, st.spectrel_raw_data_file, 8, "", "spectrel_raw_data_file");
    Must(s, st.prof_fit_file, 7, "", "prof_fit_file");
    Must(s, st.MIC_file, 4, "", "MIC_file");
    Must(s, st.MIC_Format_Fichier, np, 0, "MIC_Format_fichier");
    Must(s, st.KV_format, np, 0, "KV_Format");
    Must(s, st.nombre_de_points, np, 0, "nombre_de_points");
    // Without the clear, Reserve_Points would keep the points of the slots that survive its
    // resize. Afterwards each slot has room for npt points but a size of 0, so it must be filled
    // by adding points or resizing, not by index.
    st.X.clear();
    if (!Reserve_Points(s, st.X, int(np), int(npt))) write_err(s, "X");
    st.Y.clear();
    if (!Reserve_Points(s, st.Y, int(np), int(npt))) write_err(s, "Y");
    Must(s, st.coef_mult_X, np, 0, "coef_mult_X");
    Must(s, st.coef_mult_Y, np, 0, "coef_mult_Y");
    Must(s, st.total_coef_mult_X, np, 0, "total_coef_mult_X");
    Must(s, st.total_coef_mult_Y, np, 0, "total_coef_mult_Y");
    Must(s, st.offset_X, np, 0, "offset_X");
    Must(s, st.offset_Y, np, 0, "offset_Y");
    Must(s, st.total_offset_X, np, 0, "total_offset_X");
    Must(s, st.total_offset_Y, np, 0, "total_offset_Y");
    Must(s, st.fit_point, np, 0, "fit_point(pat)");
    // The codes are int while Reserve_Points takes float slots, so the same steps are written out
    // here: one empty slot per pattern, each with room for npt values.
    st.code.clear();
    {
        if (s.allocation_limit != 0 && std::size_t(std::max(npt, 0L)) > s.allocation_limit) write_err(s, "code(pat)");
        try {
            st.code.resize(std::size_t(std::max(np, 0L)));
            for (auto& c : st.code) c.reserve(std::size_t(std::max(npt, 0L)));
        } catch (const std::bad_alloc&) {
            // Program_End is thrown from inside the handler and so leaves the function; the catch
            // here is not entered a second time and would not match that type anyway.
            write_err(s, "code(pat)");
        }
    }
    Must(s, st.Xmin_of, np, 0, "Xmin");
    Must(s, st.Xmax_of, np, 0, "Xmax");
    Must(s, st.Ymin_of, np, 0, "Ymin");
    Must(s, st.Ymax_of, np, 0, "Ymax");
    Must(s, st.diffractometer, np, "", "Diffractometer");
    Must(s, st.Moniteur, np, 0, "Moniteur");
    Must(s, st.step_size, np, 0, "Step_size");
    Must(s, st.longueur_d_onde, np, 0, "longueur d'onde");
    Must(s, st.p1, np, 0, "p1");
    Must(s, st.p2, np, 0, "p2");
    Must(s, st.temperature, np, 0, "Temperature");
    Must(s, st.pattern, np, Pattern_Features{}, "pattern_features");
    Must(s, st.set_pattern, np, Pattern_Features{}, "pattern_features_in_setting_file");
    Must(s, st.PRF_pattern, np, Pattern_Features{}, "PRF_attern_features");
    Must(s, st.set_PRF_pattern, np, Pattern_Features{}, "PRF_pattern_features_in_setting_file");
    Must(s, st.QTF_pattern, np, Pattern_Features{}, "QTF_attern_features");
    Must(s, st.set_QTF_pattern, np, Pattern_Features{}, "QTF_pattern_features_in_setting_file");
    Must(s, st.MIC_pattern, np, Pattern_Features{}, "MIC_pattern_features");
    Must(s, st.set_MIC_pattern, np, Pattern_Features{}, "MIC_pattern_features_in_setting_file");
    // Both trace arrays start as false here and are turned to true by init_param, so patterns show
    // as traced only after that call.
    Must(s, st.trace_pattern, np, false, "trace_pattern");
    Must(s, st.trace_section, 7, false, "trace_section");
    // This is the one array sized by Max_Refl. verif_allocate_reflexions later enlarges both
    // together, and they must stay in step.
    Must(s, st.H_ref, st.Max_Refl, Reflection{}, "H_ref");
    Must(s, st.ALOW, 100, 0, "angle_min_zone_exclue");
    Must(s, st.AHIGH, 100, 0, "angle_max_zone_exclue");
    Must(s, st.vecteur_k, 16 * 64, "", "vecteur_k");
    Must(s, st.write_indices_reflexion, 16, false, "display_indices");
    Must(s, st.write_position_reflexion, 16, false, "display_position");
    Must(s, st.write_d_reflexion, 16, false, "display_d");
    Must(s, st.version, 22, "", "version");
    Must(s, st.nb_dos_arg, 22, 0, "nb_dos_arg");
    Must(s, st.korvel_progr, 12, false, "korvel_progr");
    Must(s, st.user_progr_name, 12, "", "user_prog_name");
    Must(s, st.user_progr, 12, "", "user_progr");
    Must(s, st.user_progr_help, 12, "", "user_progr_help");
    Must(s, st.user_progr_link, 12, 0, "user_progr_link");
    Must(s, st.link_exe, 5, "", "link_exe");
    Must(s, st.link_exe_help, 5, "", "link_exe_help");
    Must(s, st.link_exe_log, 5, false, "link_exe_log");
    Must(s, st.web_site_name, 5, "", "web_site_name");
    Must(s, st.web_site_address, 5, "", "web_site_address");
    Must(s, st.web_site_comment, 5, "", "web_site_comment");
    Must(s, st.user_file_extension, 4, "", "User_file_extension");
    Must(s, st.user_file_name, 4, "", "User_file_name");
    // Set last, so that a failure on the way, which runs deallocate_arrays, leaves the flag false.
    st.arrays_allocated = true;
}

// Sizes the scratch arrays and zeroes them. Unlike the slots of X and Y they get their full size,
// not just capacity, so indices 0 to Max_Points - 1 are valid at once. verif_allocate_xy keeps
// this up when Max_Points grows.
void allocate_tmp_arrays(Session& s) {
    Spectrel_Params& st = s.st;
    const long n = st.Max_Points;
    st.io_status = 0;
    // A generic lambda, because tmp_int holds int and the point buffers hold float. io_status is
    // set before write_err, as nothing after that call runs; whoever catches Program_End can still
    // read the 1.
    auto one = [&](auto& a, long extent, const char* label) {
        if (!Size(s, a, extent, 0)) {
            st.io_status = 1;
            write_err(s, label);
        }
    };
    one(st.tmp_ALOW, 100, "tmp_angle_min_zone_exclue");
    one(st.tmp_AHIGH, 100, "tmp_angle_max_zone_exclue");
    one(st.tmp_X, n, "tmp_X");
    one(st.tempo_X, n, "tempo_X");
    one(st.tmp_Y, n, "tmp_Y");
    one(st.tempo_Y, n, "tempo_Y");
    one(st.tmp_sigY, n, "tmp_sigY");
    one(st.tmp_int, n, "tmp_int");
}

void deallocate_arrays(Session& s) {
    Spectrel_Params fresh;
    Spectrel_Params& st = s.st;
    // Swapping with an empty temporary hands the storage to the temporary, which frees it at the
    // end of the statement. clear() would set the size to 0 but keep the memory. decay_t drops the
    // reference so that the temporary has the array's own type.
    auto release = [](auto& a) { std::decay_t<decltype(a)>().swap(a); };
    release(st.data_file), release(st.spectrel_data_file), release(st.spectrel_raw_data_file);
    release(st.prof_fit_file), release(st.MIC_file), release(st.MIC_Format_Fichier), release(st.KV_format);
    release(st.nombre_de_points), release(st.X), release(st.Y), release(st.coef_mult_X), release(st.coef_mult_Y);
    release(st.total_coef_mult_X), release(st.total_coef_mult_Y), release(st.offset_X), release(st.offset_Y);
    release(st.total_offset_X), release(st.total_offset_Y), release(st.fit_point), release(st.code);
    release(st.Xmin_of), release(st.Xmax_of), release(st.Ymin_of), release(st.Ymax_of);
    release(st.diffractometer), release(st.Moniteur), release(st.step_size), release(st.longueur_d_onde);
    release(st.p1), release(st.p2), release(st.temperature), release(st.pattern), release(st.set_pattern);
    release(st.PRF_pattern), release(st.set_PRF_pattern), release(st.QTF_pattern), release(st.set_QTF_pattern);
    release(st.MIC_pattern), release(st.set_MIC_pattern), release(st.trace_pattern), release(st.trace_section);
    release(st.H_ref), release(st.ALOW), release(st.AHIGH), release(st.vecteur_k);
    release(st.write_indices_reflexion), release(st.write_position_reflexion), release(st.write_d_reflexion);
    release(st.version), release(st.nb_dos_arg), release(st.korvel_progr), release(st.user_progr_name);
    release(st.user_progr), release(st.user_progr_help), release(st.user_progr_link), release(st.link_exe);
    release(st.link_exe_help), release(st.link_exe_log), release(st.web_site_name), release(st.web_site_address);
    release(st.web_site_comment), release(st.user_file_extension), release(st.user_file_name);
    // These three are not sized by allocate_arrays, so after a release and a new allocation they
    // stay empty until other code fills them.
    release(st.sigY), release(st.sigma), release(st.raw_sigma);
    st.arrays_allocated = false;
}

// Makes room for n points per pattern and reports failure by false instead of ending the program,
// so the caller must test the result. It never shrinks, and it grows to exactly n: from 1000, a
// request for 1500 gives 1500 with no spare room, and a later 1501 copies everything again.
bool verif_allocate_xy(Session& s, int n) {
    Spectrel_Params& st = s.st;
    if (n <= st.Max_Points) return true;
    // Every per-point array grows, or none: a refused file leaves the
    // loaded patterns and the arrays as they were.
    const std::size_t slots = std::size_t(std::max(st.Max_Patterns, 0));
    // With 3 slots and n = 1500 the count is 4500. At least one slot is counted, so that n itself
    // is still tested when Max_Patterns is 0.
    if (s.allocation_limit != 0 && std::size_t(n) * std::max<std::size_t>(slots, 1) > s.allocation_limit) return false;
    try {
        // All steps that can run out of memory work on copies, so a bad_alloc merely discards the
        // copies. The price is that old and new arrays are in memory together for a while. The
        // reserve must follow the copy, because copying a vector does not carry over its spare
        // capacity.
        std::vector<std::vector<float>> x = st.X, y = st.Y;
        std::vector<std::vector<int>> c = st.code;
        x.resize(slots), y.resize(slots), c.resize(slots);
        for (auto& v : x) v.reserve(std::size_t(n));
        for (auto& v : y) v.reserve(std::size_t(n));
        for (auto& v : c) v.reserve(std::size_t(n));
        // The order of this list is tied to the indices in the swaps below: t[0] is tmp_X, t[1]
        // tempo_X, t[2] tmp_Y, t[3] tempo_Y and t[4] tmp_sigY. Change both together.
        std::vector<float> t[5] = {st.tmp_X, st.tempo_X, st.tmp_Y, st.tempo_Y, st.tmp_sigY};
        // The scratch arrays are resized rather than reserved because they are used by index.
        // Their old values stay in front and the added tail is 0.
        for (auto& v : t) v.resize(std::size_t(n), 0.0f);
        std::vector<int> ti = st.tmp_int;
        ti.resize(std::size_t(n), 0);
        // From here on nothing can throw, so the exchange is complete or has not begun. The old
        // storage dies with the locals at the end of the block: pointers or iterators into the
        // points taken before a growing call are invalid after it.
        st.X.swap(x), st.Y.swap(y), st.code.swap(c);
        st.tmp_X.swap(t[0]), st.tempo_X.swap(t[1]), st.tmp_Y.swap(t[2]), st.tempo_Y.swap(t[3]);
        st.tmp_sigY.swap(t[4]), st.tmp_int.swap(ti);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Raised only after the swaps. Set earlier, a failed call would leave a limit that the arrays
    // do not have, and the next call would return true without growing them.
    st.Max_Points = n;
    return true;
}

bool verif_allocate_reflexions(Session& s, int n) {
    Spectrel_Params& st = s.st;
    if (n <= st.Max_Refl) return true;
    if (s.allocation_limit != 0 && std::size_t(n) > s.allocation_limit) return false;
    try {
        // No copy is needed as in verif_allocate_xy: there is a single array, and a resize that
        // runs out of memory leaves it as it was. Reflections already loaded keep their places and
        // the added ones are default values.
        st.H_ref.resize(std::size_t(n));
    } catch (const std::bad_alloc&) {
        return false;
    }
    st.Max_Refl = n;
    return true;
}

// The folders named by the environment: KORVEL, then SPECTREL falling back
// on KORVEL's folder (the one rule of the start-up and of the defaults).
void Read_Environment(Session& s, bool announce) {
    Spectrel_Params& st = s.st;
    // Trailing spaces must go first, or they would hide the separator: "/opt/korvel/ " becomes
    // "/opt/korvel/" and then "/opt/korvel". A single separator is removed, and a variable holding
    // nothing but spaces counts as not set.
    auto folder = [](std::string v) {
        v = Trim(v);
        while (!v.empty() && v.front() == ' ') v.erase(0, 1);
        if (!v.empty() && (v.back() == '\\' || v.back() == '/')) v.pop_back();
        return v;
    };
    st.korvel_directory = folder(s.environment("KORVEL"));
    st.korvel_env_defined = !st.korvel_directory.empty();
    if (st.korvel_env_defined) st.korvel_dir_file = (LTCX_Files::To_Path(st.korvel_directory) / "korvel.dir").string();
    st.spectrel_directory = folder(s.environment("SPECTREL"));
    // The fallback runs before the flag is set, so spectrel_env_defined means that a folder was
    // found, not that SPECTREL itself exists. With KORVEL=/opt/korvel and no SPECTREL, both
    // folders are /opt/korvel and both flags are true.
    if (st.spectrel_directory.empty() && st.korvel_env_defined) st.spectrel_directory = st.korvel_directory;
    st.spectrel_env_defined = !st.spectrel_directory.empty();
    // init_param passes false, so a reset does not repeat this message.
    if (!st.spectrel_env_defined && announce)
        s.st.message_answer = int(s.kit.Show_Message_Box(
            {" The SPECTREL/KORVEL environment variable has not been set or activated (Close Spectrel and re-open it "
             "/ Close your Windows and re-open it)",
             "Spectrel message: ", LTCX_UI::Buttons::Ok, LTCX_UI::Icon::Information, 1}));
}

// Puts the parameters back to their defaults by building a fresh record, moving the fields to be
// kept into it and moving it back over the old one. A field added to Spectrel_Params is therefore
// reset unless it gets a keep line below. The arrays must be allocated before, since the fills at
// the end act on the sizes they find and do nothing to empty arrays.
void init_param(Session& s) {
    Spectrel_Params& st = s.st;
    // Runs before the fresh record is made, as the folders and the log name set here are among the
    // fields carried over.
    Read_Environment(s, false);
    st.log_file_name = st.spectrel_env_defined
                           ? (LTCX_Files::To_Path(st.spectrel_directory) / "spectrel.log").string()
                           : std::string("spectrel.log");
    // Every field the defaults own starts again from its initial value; the
    // dimensions, the folders and files, the arrays and what only the
    // settings give are kept.
    Spectrel_Params fresh;
    // The move makes large arrays cheap to carry over but empties the source, so st must not be
    // read again until the fresh record has been moved back. For numbers and flags it is a plain
    // copy.
    auto keep = [](auto& to, auto& from) { to = std::move(from); };
    // The dimensions must travel with the arrays they describe; verif_allocate_xy and
    // verif_allocate_reflexions compare against them to decide whether to grow.
    keep(fresh.Max_Patterns, st.Max_Patterns), keep(fresh.Max_Points, st.Max_Points), keep(fresh.Max_Refl, st.Max_Refl);
    keep(fresh.settings_file, st.settings_file), keep(fresh.working_directory, st.working_directory);
    keep(fresh.spectrel_dir_file, st.spectrel_dir_file), keep(fresh.dicvol_ini_file, st.dicvol_ini_file);
    keep(fresh.treor_ini_file, st.treor_ini_file), keep(fresh.spectrel_directory, st.spectrel_directory);
    keep(fresh.spectrel_env_defined, st.spectrel_env_defined), keep(fresh.korvel_directory, st.korvel_directory);
    keep(fresh.korvel_env_defined, st.korvel_env_defined), keep(fresh.korvel_dir_file, st.korvel_dir_file);
    keep(fresh.log_file_name, st.log_file_name), keep(fresh.log_file_on, st.log_file_on);
    keep(fresh.skip_exit_message, st.skip_exit_message), keep(fresh.follow_tkr_folder, st.follow_tkr_folder);
    keep(fresh.help_files_on, st.help_files_on), keep(fresh.sigma_arrays, st.sigma_arrays);
    keep(fresh.keep_repeated_x, st.keep_repeated_x), keep(fresh.debug_mode, st.debug_mode);
    keep(fresh.kvc_history, st.kvc_history), keep(fresh.locked_cursor, st.locked_cursor);
    keep(fresh.peak_search_write_d, st.peak_search_write_d), keep(fresh.copy_new_to_kvc_box, st.copy_new_to_kvc_box);
    keep(fresh.data_cps, st.data_cps), keep(fresh.data_cps_given, st.data_cps_given);
    keep(fresh.max_write_filenames, st.max_write_filenames);
    // The programs come from the settings' program table only.
    keep(fresh.korvel_program, st.korvel_program), keep(fresh.program_tabrell, st.program_tabrell);
    keep(fresh.window_x, st.window_x), keep(fresh.window_y, st.window_y);
    keep(fresh.window_width, st.window_width), keep(fresh.window_height, st.window_height);
    keep(fresh.help_viewer, st.help_viewer), keep(fresh.screen_width, st.screen_width);
    keep(fresh.screen_height, st.screen_height), keep(fresh.peak_threshold, st.peak_threshold);
    keep(fresh.shoulder_threshold, st.shoulder_threshold), keep(fresh.background_threshold, st.background_threshold);
    keep(fresh.default_y_scale, st.default_y_scale), keep(fresh.selected_file, st.selected_file);
    keep(fresh.command_file_names, st.command_file_names), keep(fresh.last_data_file, st.last_data_file);
    keep(fresh.scratch_files, st.scratch_files), keep(fresh.background_brush, st.background_brush);
    keep(fresh.background_text, st.background_text);
    // The rest of what only the settings give.
    keep(fresh.settings, st.settings), keep(fresh.plot_background, st.plot_background);
    keep(fresh.frame_colour, st.frame_colour), keep(fresh.excluded_colour, st.excluded_colour);
    for (int k = 0; k < 6; ++k) fresh.text_colours[k] = st.text_colours[k];
    keep(fresh.frame_width, st.frame_width), keep(fresh.last_data_format, st.last_data_format);
    keep(fresh.last_raw_data_format, st.last_raw_data_format), keep(fresh.last_rietveld_format, st.last_rietveld_format);
    keep(fresh.sx_plot, st.sx_plot), keep(fresh.sx_sort_by_x, st.sx_sort_by_x);
    keep(fresh.colored_tics, st.colored_tics), keep(fresh.jana_prf_xcorr, st.jana_prf_xcorr);
    keep(fresh.tics_out_of_range, st.tics_out_of_range);
    keep(fresh.write_y_negative_graduations, st.write_y_negative_graduations);
    keep(fresh.exclude_cell_from_title, st.exclude_cell_from_title);
    for (int k = 0; k < 3; ++k) fresh.default_formats[k] = st.default_formats[k];
    // The arrays (sized by allocate_arrays) move over whole.
    keep(fresh.arrays_allocated, st.arrays_allocated), keep(fresh.data_file, st.data_file);
    keep(fresh.spectrel_data_file, st.spectrel_data_file), keep(fresh.spectrel_raw_data_file, st.spectrel_raw_data_file);
    keep(fresh.prof_fit_file, st.prof_fit_file), keep(fresh.MIC_file, st.MIC_file);
    keep(fresh.MIC_Format_Fichier, st.MIC_Format_Fichier), keep(fresh.KV_format, st.KV_format);
    keep(fresh.nombre_de_points, st.nombre_de_points), keep(fresh.X, st.X), keep(fresh.Y, st.Y);
    keep(fresh.coef_mult_X, st.coef_mult_X), keep(fresh.coef_mult_Y, st.coef_mult_Y);
    keep(fresh.total_coef_mult_X, st.total_coef_mult_X), keep(fresh.total_coef_mult_Y, st.total_coef_mult_Y);
    keep(fresh.offset_X, st.offset_X), keep(fresh.offset_Y, st.offset_Y);
    keep(fresh.total_offset_X, st.total_offset_X), keep(fresh.total_offset_Y, st.total_offset_Y);
    keep(fresh.fit_point, st.fit_point), keep(fresh.code, st.code);
    keep(fresh.Xmin_of, st.Xmin_of), keep(fresh.Xmax_of, st.Xmax_of), keep(fresh.Ymin_of, st.Ymin_of);
    keep(fresh.Ymax_of, st.Ymax_of), keep(fresh.diffractometer, st.diffractometer), keep(fresh.Moniteur, st.Moniteur);
    keep(fresh.step_size, st.step_size), keep(fresh.longueur_d_onde, st.longueur_d_onde), keep(fresh.p1, st.p1);
    keep(fresh.p2, st.p2), keep(fresh.temperature, st.temperature), keep(fresh.pattern, st.pattern);
    keep(fresh.set_pattern, st.set_pattern), keep(fresh.PRF_pattern, st.PRF_pattern);
    keep(fresh.set_PRF_pattern, st.set_PRF_pattern), keep(fresh.QTF_pattern, st.QTF_pattern);
    keep(fresh.set_QTF_pattern, st.set_QTF_pattern), keep(fresh.MIC_pattern, st.MIC_pattern);
    keep(fresh.set_MIC_pattern, st.set_MIC_pattern), keep(fresh.trace_pattern, st.trace_pattern);
    keep(fresh.trace_section, st.trace_section), keep(fresh.H_ref, st.H_ref), keep(fresh.ALOW, st.ALOW);
    keep(fresh.AHIGH, st.AHIGH), keep(fresh.vecteur_k, st.vecteur_k);
    keep(fresh.write_indices_reflexion, st.write_indices_reflexion);
    keep(fresh.write_position_reflexion, st.write_position_reflexion);
    keep(fresh.write_d_reflexion, st.write_d_reflexion), keep(fresh.version, st.version);
    keep(fresh.nb_dos_arg, st.nb_dos_arg), keep(fresh.korvel_progr, st.korvel_progr);
    keep(fresh.user_progr_name, st.user_progr_name), keep(fresh.user_progr, st.user_progr);
    keep(fresh.user_progr_help, st.user_progr_help), keep(fresh.user_progr_link, st.user_progr_link);
    keep(fresh.link_exe, st.link_exe), keep(fresh.link_exe_help, st.link_exe_help);
    keep(fresh.link_exe_log, st.link_exe_log), keep(fresh.web_site_name, st.web_site_name);
    keep(fresh.web_site_address, st.web_site_address), keep(fresh.web_site_comment, st.web_site_comment);
    keep(fresh.user_file_extension, st.user_file_extension), keep(fresh.user_file_name, st.user_file_name);
    keep(fresh.sigY, st.sigY), keep(fresh.sigma, st.sigma), keep(fresh.raw_sigma, st.raw_sigma);
    keep(fresh.tmp_ALOW, st.tmp_ALOW), keep(fresh.tmp_AHIGH, st.tmp_AHIGH), keep(fresh.tmp_X, st.tmp_X);
    keep(fresh.tempo_X, st.tempo_X), keep(fresh.tmp_Y, st.tmp_Y), keep(fresh.tempo_Y, st.tempo_Y);
    keep(fresh.tmp_sigY, st.tmp_sigY), keep(fresh.tmp_int, st.tmp_int);
    // The record keeps its address, so references to s.st held elsewhere stay valid. Whatever had
    // no keep line takes its initial value at this point, which is why the explicit defaults come
    // after it.
    st = std::move(fresh);
    st.format_number = 1;
    // The position is the title's number, so the blank entries at 0, 24, 27 and 32 must stay:
    // removing one would shift all the titles after it. For example, 1 gives "2 Theta (deg.)" and
    // 25 gives "Distance (r) (Å)".
    static const char* const titles[33] = {"",
                                           "2 Theta (deg.)",
                                           "t.o.f. (microsec.)",
                                           "Energy (Kev)",
                                           "Q (\u00c5-1)",
                                           "d (\u00c5)",
                                           "sinTheta / lambda (\u00c5-1)",
                                           "s=1/d (\u00c5-1)",
                                           "F2obs",
                                           "F2calc",
                                           "reflection number",
                                           "File order",
                                           "External parameter",
                                           "Phi (deg.)",
                                           "Omega (deg.)",
                                           "Neutrons count (a.u.)",
                                           "Intensity (arb. units)",
                                           "Intensity (arb. units /s)",
                                           "Bragg position",
                                           "FWHM (\u00b0)",
                                           "distance (\u00c5)",
                                           "size (\u00c5)",
                                           "strain (%% x10000)",
                                           "Flipping ratio I+/I-",
                                           "",
                                           "Distance (r) (\u00c5)",
                                           "G(r) * 1000",
                                           "",
                                           "d* (A-1)",
                                           "Beta* x1000 (A-1)",
                                           "beta* / d*2 (A)",
                                           "(beta* / d*)2",
                                           ""};
    for (int k = 0; k < 33; ++k) st.axis_title[k] = titles[k];
    // The arrays' defaults.
    for (auto* a : {&st.coef_mult_X, &st.coef_mult_Y, &st.total_coef_mult_X, &st.total_coef_mult_Y})
        std::fill(a->begin(), a->end(), 1.0);
    // Offsets of 0 together with the multipliers of 1 set above are the neutral values, meaning no
    // change to the data.
    for (auto* a : {&st.offset_X, &st.offset_Y, &st.total_offset_X, &st.total_offset_Y})
        std::fill(a->begin(), a->end(), 0.0);
    std::fill(st.data_file.begin(), st.data_file.end(), Data_File_Features{});
    std::fill(st.MIC_Format_Fichier.begin(), st.MIC_Format_Fichier.end(), 0);
    std::fill(st.KV_format.begin(), st.KV_format.end(), -99);
    std::fill(st.nombre_de_points.begin(), st.nombre_de_points.end(), 0);
    std::fill(st.diffractometer.begin(), st.diffractometer.end(), std::string());
    // The braced list of pointers compiles only while its arrays share one type, so an int or
    // double array needs its own loop.
    for (auto* a : {&st.Moniteur, &st.step_size, &st.longueur_d_onde, &st.p1, &st.temperature})
        std::fill(a->begin(), a->end(), 0.0f);
    // The limits start the wrong way round so that the first real value replaces both: with 12.5,
    // min(1e9, 12.5) and max(-1e9, 12.5) are both 12.5. The zeros from allocate_arrays would not
    // do, as a minimum over positive values would stay 0. A pattern without points keeps min
    // greater than max.
    for (auto* a : {&st.Xmin_of, &st.Ymin_of}) std::fill(a->begin(), a->end(), 1.0e9f);
    for (auto* a : {&st.Xmax_of, &st.Ymax_of}) std::fill(a->begin(), a->end(), -1.0e9f);
    st.trace_pattern.assign(st.trace_pattern.size(), true);
    st.trace_section.assign(st.trace_section.size(), true);
    std::fill(st.H_ref.begin(), st.H_ref.end(), Reflection{});
    // The second test stops the loop on arrays that are shorter or not allocated yet. ALOW and
    // AHIGH are cleared in pairs and are expected to have equal length.
    for (std::size_t k = 0; k < 30 && k < st.ALOW.size(); ++k) st.ALOW[k] = st.AHIGH[k] = 0;
    // These flags live in the menus, outside Spectrel_Params, so replacing the record does not
    // touch them.
    Menu_Module& m = s.menus;
    m.nav_buttons_shown = m.hkl_buttons_shown = m.prf_buttons_shown = m.dist_buttons_shown = false;
}

// Copies the plot records held in the set_ arrays over the ones used for drawing. It must follow
// read_spectrel_set, as in reinitialisation; before it, older set_ values would be copied. Later
// changes to the working records do not reach the set_ arrays.
void definition_couleurs(Session& s) {
    Spectrel_Params& st = s.st;
    st.pattern = st.set_pattern;
    // The profile and fitting curves always have their rows.
    if (st.PRF_pattern.size() < 4) st.PRF_pattern.resize(4);
    if (st.QTF_pattern.size() < 5) st.QTF_pattern.resize(5);
    // Just the first four rows are overwritten, and five for QTF below; further rows keep their
    // contents. pattern and MIC_pattern are instead replaced whole and take the size of their set_
    // arrays.
    for (std::size_t k = 0; k < 4 && k < st.PRF_pattern.size(); ++k) st.PRF_pattern[k] = st.set_PRF_pattern[k];
    for (std::size_t k = 0; k < 5 && k < st.QTF_pattern.size(); ++k) st.QTF_pattern[k] = st.set_QTF_pattern[k];
    st.MIC_pattern = st.set_MIC_pattern;
}

// The full reset: save the folder and file choice, close what is open, rebuild the arrays, then
// apply defaults, settings and menus in that order. If an allocation fails, Program_End leaves
// from the middle and the steps after it do not run.
void reinitialisation(Session& s) {
    Spectrel_Params& st = s.st;
    // Done first because init_param sets format_number back to 1, and the number in use has to be
    // written before that.
    if (!st.working_directory.empty() && !st.spectrel_directory.empty()) {
        st.spectrel_dir_file = (LTCX_Files::To_Path(st.spectrel_directory) / "spectrel.dir").string();
        LTCX_Files::Output_File dir(LTCX_Files::To_Path(st.spectrel_dir_file));
        // If the file cannot be opened, the reset goes on without saving; the result of Commit is
        // dropped for the same reason.
        if (dir) {
            dir.Stream() << Trim(st.working_directory) << '\n';
            // The file thus has either one line, the folder, or three: folder, selected file and
            // format number.
            if (!Trim(st.selected_file).empty()) {
                char line3[16];
                // Right-aligned in four places, so format 3 is written as three spaces and "3".
                // Sixteen bytes hold any 32-bit int with its sign and the final null.
                std::snprintf(line3, sizeof line3, "%4d", st.format_number);
                dir.Stream() << Trim(st.selected_file) << '\n' << line3 << '\n';
            }
            (void)dir.Commit();
        }
    }
    effacer_ecran(s);
    if (s.menus.normalization_window != LTCX_UI::No_Window) {
        s.kit.Close_Child_Window(s.menus.normalization_window);
        // Forgetting the handle keeps a second reset from closing the same window again.
        s.menus.normalization_window = LTCX_UI::No_Window;
    }
    Close_Text_Window(s, Calc_Of(s).centroid_window);
    Close_Text_Window(s, Calc_Of(s).linear_fit_window);
    Forget_Plot_Group_Labels(s);
    std::fill(st.fit_peak_int.begin(), st.fit_peak_int.end(), 0);
    std::fill(st.fit_peak_short.begin(), st.fit_peak_short.end(), short(0));
    read_dimensions(s);
    // The old arrays go before the new ones are made, so both sets are not in memory at once. The
    // Max_ values must be settled by the time allocate_arrays runs.
    deallocate_arrays(s);
    get_dimensions_arrays(s);
    allocate_arrays(s);
    // Between the allocation and the settings: the fills need sized arrays, and run after
    // read_spectrel_set they would overwrite values it had read.
    init_param(s);
    s.plot = Plot_State{};  // the plot as at start; its fonts come from the settings again
    read_spectrel_set(s, false);
    definition_couleurs(s);
    general_status_bar(s);
    set_status_bar(s);
    redefinition_menus(s);
    // The lambda is stored and called at later redraws. It holds the session by reference, so the
    // session must outlive the window's procedure.
    s.kit.Set_Redraw_Procedure(LTCX_UI::Main_Window, [&s] { introduction_proc(s); });
    set_powder_toolbar(s);
}

}  // namespace Spectrel
