// The readers of the plotter: the loading frame of every data file, the
// support routines its readers share, the free X-Y reader and the profile
// files of the refinement program.
#pragma once

#include <filesystem>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "spectrel/spectrel.hpp"

namespace Spectrel {

// One entry of a format list: its number, label and file filter.
struct Format_Entry {
    int number;
    const char* label;
    const char* filter;
};
// The data-file (1-16), raw-data (51-58), profile (100-106) and
// microstructure (201-204) lists.
const std::vector<Format_Entry>& Data_Formats();
const std::vector<Format_Entry>& Raw_Formats();
const std::vector<Format_Entry>& Profile_Formats();
const std::vector<Format_Entry>& Mic_Formats();
// The entry of a format number in any list; nullptr when none.
const Format_Entry* Find_Format(int number);

// The loading frame: the file `file_name` read with `format_number` into
// the next free slot (read_ok tells); a failure gives the slots back.
void lecture_fichier(Session& s);
// The comment lines at the head of unit 1 (those beginning with "!" or "#"
// and blank ones), each scanned for WAVE and DIFFRACTOMETER; the unit is
// left at the first other line. False (read_ok cleared) for a file of
// comments only.
bool lecture_lignes_commentaires(Session& s, std::istream& in, const std::string& file);
void get_header_info(Session& s, std::string_view line);
void increase_maxpoints(Session& s, int npts);
void info_erroneous_format(Session& s);
// The axis legends from the X space of the data loaded.
void definition_legendes(Session& s);
// Slot 1 back as the first data file was loaded.
void numfetch_file_features(Session& s);

// A buffer file's list of data files (list_file_names, buffer_title); a
// reflections file's positions and labels into the slot after those
// plotted; the command that asks for one.
void lecture_fichier_tampon(Session& s);
void read_reflections_file(Session& s);
void open_reflections_file(Session& s);

// The free X-Y reader (formats 1 and 16) on unit 1.
void lecture_fichier_format1(Session& s);

// The profile-file frame (formats 100 to 106), the .prf recogniser and the
// current .prf layout; the last two report through read_ok.
void lecture_rietveld_file(Session& s);
bool lecture_fichier_prf(Session& s);
bool lecture_fichier_prf_3(Session& s);
// Single-crystal profile files: the plot kind asked (dialog_ok false on
// Cancel), the reflections read, sorted by X on request (equal X keep
// their order).
void lecture_fichier_prf_cristal(Session& s);
void select_plot_type(Session& s);
void sort_single_crystal_data(Session& s);
// The profile files of the opened one's folder and its place among them;
// the powder-CIF switch of abscissae; the binary GSAS profile (refused).
void dir_prf_files(Session& s);
void passage_tof_d_cif(Session& s);
void passage_d_tof_cif(Session& s);
void lecture_fichier_binaire_gsas(Session& s);
// The wave-block layout whose first line begins "IGOR".
void lecture_fichier_prf2(Session& s);
// The distance profile (second line "# R") and the distances of its pairs
// file (a missing pairs file is a warning only).
void lecture_fichier_prf_gr(Session& s);
// The fitter's .qtf file into slots 1 to 5 and fitted_peaks.
void lecture_fichier_qtf(Session& s);
// The older layout whose second line begins "3111" (packed reflection codes).
bool lecture_fichier_prf_1(Session& s);
// Runs a reader of the table; one not built yet reads nothing.
void Run_Or_Refuse(Session& s, std::string_view reader);

// A line of `file` that did not read: the error box and log lines, read_ok
// cleared; false.
bool Read_Error(Session& s, const std::string& file, const std::string& text);
// The shape of a refused data file: box titled with the file name.
void Refuse_File(Session& s, const std::string& text);
// The slot being filled by a reader (nb_patterns, at least 1).
int Current_Slot(const Spectrel_Params& st);
// Puts the slot's points; the point count is their number.
void Set_Slot(Session& s, int slot, std::vector<float> x, std::vector<float> y);

// The laboratory diffractometer readers (formats 9, 12, 13, 15, 56, 58):
// each fills the slot the frame prepared (the multiscan ones from slot 1)
// and reports through read_ok.
void data_cpi(Session& s);
void data_rigaku_txt(Session& s);
void data_rigaku_asc(Session& s);
void data_panalytical_udf(Session& s);
void data_panalytical_jcp(Session& s);
void data_panalytical_csv(Session& s);
void data_old_philips(Session& s);
// mode "single" (first scan) or "multi" (every scan a slot).
void data_panalytical_xrdml(Session& s, std::string_view mode);
void data_socabim(Session& s, std::string_view mode);
void data_baxs_dql(Session& s);
// The loaded multiscan slots merged at their mean counting time into
// <data file>_INSTRM10.dat beside the data file, loaded in their place
// unless the argument begins "CMD".
void constant_time_normalization(Session& s, std::string_view arg);
std::filesystem::path Normalized_File(std::string_view data_file);

// The profiles of other refinement programs (formats 102, 103, 104, 106)
// into slots 1 to 4 and the reflection records; the XND reflections file
// read into `positions` and `refl`.
void lecture_fichier_jana2000_2006_prf(Session& s);
void lecture_fichier_rietan2000_pat(Session& s);
void lecture_fichier_debvin_gra(Session& s);
void lecture_fichier_xnd(Session& s);
void read_xnd_hkl(Session& s, const std::string& file_name, std::vector<float>& positions,
                  std::vector<Reflection>& refl);
// A powder CIF profile: the blocks counted (folder_prf_count, prf_position)
// and the file opened on the session's CIF unit; one block read from where
// the previous call left the unit (cif_block counts the blocks read).
void lecture_fichier_cif_profile_nb_pattern(Session& s);
void lecture_fichier_cif_profile(Session& s);
// Microstructure files (formats 201 to 204) into the next slot, the change
// of form of every slot, the first plotted slot saved as .whp or .ass.
void lecture_mic_file(Session& s);
void lecture_fichier_kvmic(Session& s);
void lecture_fichier_whp_ass(Session& s);
void lecture_fichier_ipc(Session& s);
void change_from_whp_to_ass(Session& s);
void change_from_ass_to_whp(Session& s);
void save_as_mic_file(Session& s);

// The lines of unit 1 from where the frame left it, ends of line cut, with
// the number in the file of the first one.
struct Unit_Lines {
    std::vector<std::string> lines;
    int first_line = 1;
    std::string file;
    // The error box naming the file and the line of lines[index].
    bool Error(Session& s, const std::string& text, std::size_t index) const;
};
Unit_Lines Rest_Of_Unit(Session& s);
// The numbers of a line, blanks, tabs or commas between them; false on a
// word that is not a finite number of single precision, where the program
// keeps it.
bool Free_Values(std::string_view line, std::vector<double>& out);
// Unit 1 opened on `file` for reading; a missing file is refused with the
// error box, one that is no text (a folder, a device, UTF-16, a hole after
// the text) with a box naming it as what it is (read_ok cleared).
bool Open_Unit1(Session& s, const std::string& file);
// Whether `file` is no text, said in that box (read_ok cleared).
bool Refused_As_No_Text(Session& s, const std::string& file);
// The first number of a line in free format.
bool First_Value(std::string_view line, double& v);
// A real in fixed columns: blanks ignored, a blank field zero, the last
// `decimals` digits decimals when there is no point; false beyond single
// precision.
bool Fixed_Field(std::string_view line, std::size_t at, std::size_t width, int decimals, double& v);
inline bool Fixed_Field(std::string_view line, std::size_t at, std::size_t width, double& v) {
    return Fixed_Field(line, at, width, 0, v);
}
// The text without leading and trailing blanks.
std::string Left_Adjusted(std::string_view t);
// The refusal of a file without the block its reader looks for.
void Erroneous_Format(Session& s, const std::string& file);
// sqrt(|y|), or 1 where that is not above 1e-5.
float Counting_Sigma(float y);
// A per-slot entry, the table grown to hold it.
template <class T>
T& Slot_Entry(std::vector<T>& v, int slot) {
    if (int(v.size()) < slot) v.resize(std::size_t(slot), T());
    return v[std::size_t(slot - 1)];
}
// The slot's points, sigmas by the counting rule into sigY column 1.
void Set_Counted_Slot(Session& s, int slot, std::vector<float> x, std::vector<float> y);

// The step-scan layouts of the refinement program (INSTRM 0, 1, 3, 4, 5,
// 6, 8, 11 and the multi-bank 14), GSAS raw files, the multi-detector raw
// files (formats 51 to 55) and the single-crystal scan files (57): each
// fills the slots the frame prepared and reports through read_ok.
void lecture_fichier_instrm0(Session& s);
void lecture_fichier_instrm1(Session& s);
void lecture_fichier_instrm3(Session& s);
void lecture_fichier_instrm4(Session& s);
void lecture_fichier_instrm5(Session& s);
void lecture_fichier_instrm6(Session& s);
void lecture_fichier_instrm8(Session& s);
void lecture_fichier_instrm11(Session& s);
void lecture_fichier_instrm14(Session& s);
void read_gsas(Session& s);
void data_esrf_multi_analysers(Session& s);
// `detectors` in: the most the frame allows; out: the number found.
void read_tz1(Session& s, int& detectors);
void read_tz9(Session& s);
void data_tz5_tz8(Session& s);
void read_tz0(Session& s);
void read_tza(Session& s);
// The scan `plot_first` made the one shown; another scan (step from the
// one shown, or the numbered file that far away); the list of scans; the
// slide show ("rewind", "forward", "stop") and its stop button.
void get_num_file_on_screen_features(Session& s);
void plot_another_hkl(Session& s, int step, int& end_flag);
bool select_hkl_dialog_box(Session& s, int& chosen);
void select_hkl_reflexion(Session& s);
void hklrama(Session& s, std::string_view command);
void proc_stop_hklrama(Session& s);
// A tab-separated XYY file into slots 1 on; the loaded patterns are
// replaced only when the whole file reads.
void lecture_fichier_xyy(Session& s);
int get_tab_nb(std::string_view text);

// What these readers share: a free-format record of `count` numbers from
// line `at` on, over as many lines as it needs (`at` ends after its last
// line; on failure it names the line at fault, L.size() at the end of the
// lines); the items of a fixed layout repeated line after line (blank
// fields zero).
// The words of a line, blanks, tabs or commas between them.
std::vector<std::string> Line_Words(std::string_view line);
struct Field_Spec {
    int width, decimals;
};
// A line whose values write a decimal comma does not read (the text after
// the values a record takes, a title, is not looked at), and a fixed line that
// stops before the end of a field it holds (its missing fields would read as
// zeros); with `to_line_end` a value left on the record's last line does
// not read either (the count does not hold it).
bool Free_Record(const std::vector<std::string>& L, std::size_t& at, std::size_t count, std::vector<double>& out,
                 bool to_line_end = false);
bool Fixed_Items(const std::vector<std::string>& L, std::size_t& at, std::size_t count,
                 const std::vector<Field_Spec>& line_layout, std::vector<double>& out, bool to_line_end = false);
// Only blank lines from line `at` to the end of the unit; else the first
// other one is refused (the data count `n` of `what` said less).
bool Nothing_After(Session& s, const Unit_Lines& u, std::size_t at, std::size_t n, const char* what);
// A free record laid out over its lines as the file's first record was:
// `shape` holds the values each of its lines gave (learned when empty, the
// record then ending at a line end). A record cut short or running into the
// next one fails at the line whose count differs (`at` there; L.size() at
// the end of the lines); blank lines between its lines are passed over.
// `cut` (when given) tells a record that stops short of its shape.
bool Shaped_Record(const std::vector<std::string>& L, std::size_t& at, std::size_t count,
                   std::vector<std::size_t>& shape, std::vector<double>& out, bool* cut = nullptr);
// A scan never goes back: an X below the one before it is refused at line
// `index`.
bool X_Goes_Back(Session& s, const Unit_Lines& u, const std::vector<float>& x, float xv, std::size_t index);
std::vector<Field_Spec> Repeated(const std::vector<Field_Spec>& group, int times);
// The point count of a step scan (single precision, -1 when the three
// values give none).
long Step_Count(double start, double step, double end);
// start + i step in single precision.
std::vector<float> Step_Grid(double start, double step, std::size_t n);
// A reader's own refusal: the box, the log line and a blank one.
void Reader_Problem(Session& s, const std::string& text, const std::string& title, const std::string& log);
// The sigmas of a slot into sigY column `column` (1 based).
void Put_Sigmas(Spectrel_Params& st, int column, std::vector<float> sig);
// The program made anew with room for `patterns` slots of `points` points
// (arrays, settings, colours, parameters), keeping the file being read.
void Remake_Module(Session& s, int patterns, int points);
// More than the plot can hold in memory (slots times points, against the
// session's allocation limit when it has one): the file is refused then,
// naming it.
bool Beyond_Memory(const Session& s, double patterns, double points);

// The step-scan, GSAS, multi-detector, scan-file and XYY routines.
void Install_Scan_File_Routines(Session& s);
// The routines built so far, put into the session's table by name.
void Install_Built_Routines(Session& s);

}  // namespace Spectrel
