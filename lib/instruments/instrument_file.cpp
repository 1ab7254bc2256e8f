// The current instrument: its definition file, the built-in
// diffractometers, the reset and the orientation.
//
// A definition file is read into a record of its own, which becomes the
// current instrument only when the whole file has been read: a failed read
// leaves the instrument, its orientation and its flag as they were.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "instruments/numor_support.hpp"
#include "math/data_lines.hpp"
#include "math/line_ends.hpp"
#include "math/math_3d.hpp"
#include "math/string_utilities.hpp"

namespace LTCX_Vintor_Instrm_Data {

using Detail::Report;

namespace {

// Characters past this column are dropped before a keyword is looked for, so a long row of numbers
// has to go on over further lines.
constexpr std::size_t Line_Width = 120;
// A detector of more pixels than this is a damaged DIM line, not a detector.
constexpr long long Max_Detector_Pixels = 4096LL * 4096LL;

Matrix3 Identity() { return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}; }

// The two arrays are moved out first because assigning a fresh record would replace them. Fields
// not named below fall back to the defaults of their declarations.
void Reset(Diffractometer_Type& d) {
    Real_Table alphas = std::move(d.Alphas);
    std::vector<float> range_time = std::move(d.Range_Time);
    d = Diffractometer_Type{};
    d.Alphas = std::move(alphas);
    d.Range_Time = std::move(range_time);
    d.Info = "Current_Instrument";
    d.Geom = "Eulerian_4C";
    d.BL_Frame = "z-up";
    d.Dist_Units = "mm";
    d.Rot_Order = "xyz";
    d.Angl_Units = "deg";
    d.Wave = d.Wave_Min = d.Wave_Max = 0.5f;
    d.UB = d.Setting = Identity();
    d.Gam_Pos_Max = 140;
    d.Nu_Min = -15;
    d.Nu_Max = 15;
    d.D_Min = 0.5f;
    d.X_Max = d.Z_Max = 40;
    d.Ang_Velocity.fill(1.0f);
}

// The table is indexed (horizontal, vertical), and what it held before is gone. An efficiency of 1
// leaves a count multiplied or divided by it unchanged.
void Fill_Alphas(Real_Table& alphas, int nh, int nv) {
    alphas.Release();
    alphas.Allocate(nh, nv);
    std::fill(alphas.v.begin(), alphas.v.end(), 1.0f);
}

// The cut comes before the trim, so the result may be shorter than n when a blank falls at the
// cut.
std::string Cut(std::string_view text, std::size_t n) {
    return std::string(LTCX_Text::Trimmed(text.substr(0, std::min(n, text.size()))));
}

// Expects text already moved to the left, since it looks at the first character alone. The test
// for empty text must come first, as it guards that look.
bool Comment_Or_Empty(std::string_view left) { return left.empty() || left[0] == '!' || left[0] == '#'; }

// The lines of a definition file, each cut to 120 characters, with the
// free-format groups that start on a new line and may run over more lines.
class Definition_Lines {
public:
    // Two ways of reading share next_: whole lines for the keywords and words for the groups. Both
    // move it on, so after a group the keyword loop goes on with the line after the last one a
    // word came from.
    explicit Definition_Lines(std::vector<std::string> lines) : lines_(std::move(lines)) {}
    // The next line (from 1 in `at`); false at the end.
    bool Next_Line(std::string& line) {
        if (next_ >= lines_.size()) return false;
        line = lines_[next_++];
        // Words that a group left unread on its last line are dropped here.
        pending_.clear();
        pos_ = 0;
        return true;
    }
    // next_ already stands one past the line handed out, which makes it that line's number counted
    // from 1. Within a group it is the line where reading stopped, which is the number an error
    // message needs.
    int Line_Number() const { return int(next_); }
    // Starts a group on the next line.
    void New_Group() {
        // Nothing is fetched yet: the empty pending_ makes Word take the next line when it is
        // first called. Whatever followed the last word taken from the old line is skipped, so a
        // row may end in extra text.
        pending_.clear();
        pos_ = 0;
    }
    // The next word of the group (a quoted text is one word); empty lines
    // are passed over; false at the end of the file.
    bool Word(std::string& w) {
        // Goes round until a line with something other than separators is found. Comment lines are
        // not recognised here: inside a group, their text is taken as words.
        for (;;) {
            while (pos_ < pending_.size() && LTCX_Lines::Is_List_Separator(pending_[pos_])) ++pos_;
            if (pos_ < pending_.size()) break;
            if (next_ >= lines_.size()) return false;
            pending_ = lines_[next_++];
            pos_ = 0;
        }
        const char q = pending_[pos_];
        if (q == '\'' || q == '"') {
            // For 'Two Theta' 2.0 the word is Two Theta, and pos_ ends just after the closing
            // quote. Without a closing quote the word is the rest of the line.
            const std::size_t end = pending_.find(q, pos_ + 1);
            w = pending_.substr(pos_ + 1, end == std::string::npos ? std::string::npos : end - pos_ - 1);
            pos_ = end == std::string::npos ? pending_.size() : end + 1;
            return true;
        }
        // An unquoted word ends at a separator or at the end of its line; it does not run on into
        // the next one.
        const std::size_t start = pos_;
        while (pos_ < pending_.size() && !LTCX_Lines::Is_List_Separator(pending_[pos_])) ++pos_;
        w = pending_.substr(start, pos_ - start);
        return true;
    }
    template <class T>
    bool Number(T& value) {
        // Fails at the end of the file as well as on a word that is no number of this type. The
        // word is used up in both cases.
        std::string w;
        return Word(w) && LTCX_Lines::List_Value(w, value);
    }
    template <class... T>
    bool Group(T&... values) {
        // The fold reads from left to right and stops at the first failure, so values before that
        // point have already been changed.
        New_Group();
        return (Number(values) && ...);
    }

private:
    std::vector<std::string> lines_;
    std::size_t next_ = 0;
    std::string pending_;
    std::size_t pos_ = 0;
};

// Numbers of a one-line value.
template <class... T>
bool Values(std::string_view text, T&... values) {
    // Sees just the text after the keyword. Unlike Group, it cannot go on to another line, so
    // these numbers must stand beside their keyword.
    return LTCX_Lines::Text_List(text).Read(values...);
}

}  // namespace

// Resets the instrument record alone; the orientation and Current_Instrm_Set keep their values.
void Init_Current_Instrm() { Reset(Instrm_Data.Current_Instrm); }

// The stored UB is setting * ub when a setting is given, and Conv keeps the setting that was
// applied. Without one, Conv is the identity, so in both cases UB is Conv times the matrix passed
// in.
void Update_Current_Instrm_UB(float wave, const Matrix3& ub, const Matrix3* setting) {
    Orient_Type& o = Instrm_Data.Current_Orient;
    o.Orient_Set = true;
    o.Orient_Wave = wave;
    if (setting) {
        o.UB = Detail::Product(*setting, ub);
        o.Conv = *setting;
    } else {
        o.UB = ub;
        o.Conv = Identity();
    }
    // Must come after both branches: the inverse belongs to the stored UB, setting included, not
    // to the argument ub.
    o.UBINV = LTCX_Math_3D::Invert_Sp(o.UB);
}

// The choice rests on whether laue is given, not on the value it holds. The wave_limits are used
// for the Laue instrument alone.
void Set_Default_Instrm(std::optional<bool> laue, std::optional<std::array<float, 2>> wave_limits) {
    // Works on the record as it stands, without Reset: fields not named below, such as motor
    // offsets and tilt angles, keep what they held.
    Diffractometer_Type& d = Instrm_Data.Current_Instrm;
    d.Det_Offsets.fill(0);
    d.Disp_Offsets.fill(0);
    for (auto& l : d.Disp_Limits) l = {0, 0};
    for (auto& l : d.Ang_Limits) l = {0, 0};
    for (auto& n : d.Ang_Names) n.clear();
    for (auto& n : d.Disp_Names) n.clear();
    d.Setting = Identity();
    // This wavelength goes to the orientation further down; d.Wave is not changed.
    float wave = 0;
    if (laue) {
        d.Info = "Default Laue diffractrometer";
        d.Name = "LaueDiff";
        d.Geom = "Laue";
        d.Wave_Min = wave_limits ? (*wave_limits)[0] : 0.7f;
        d.Wave_Max = wave_limits ? (*wave_limits)[1] : 5.5f;
        d.Igeom = 3;
        // 256 mm over 2560 pixels and 198 mm over 1980 both give 0.1 mm per pixel, so sizes and
        // pixel counts should be changed together.
        d.Horiz = 256.0f;
        d.Vert = 198.0f;
        d.Np_Horiz = 2560;
        d.Np_Vert = 1980;
        d.Anode_Gap = d.Cathode_Gap = 0;
        d.Ang_Names[0] = "Gamma";
        d.Ang_Limits[0] = {2.0f, 175.0f};
        wave = 2.0f;
    } else {
        d.Info = "Default 4-cercles diffractrometer";
        d.Name = "4C-Diff";
        // The cut at 15 characters leaves "4C-Diff High-Ch", the same width the reader gives this
        // field.
        d.Geom = Cut("4C-Diff High-Chi, Eulerian cradle", 15);
        d.Igeom = 2;
        // 64 mm over 32 pixels gives 2 mm per pixel, the same as the two gaps below.
        d.Horiz = d.Vert = 64.0f;
        d.Np_Horiz = d.Np_Vert = 32;
        d.Anode_Gap = d.Cathode_Gap = 2.0f;
        d.Ang_Names[0] = "2Theta";
        d.Ang_Limits[0] = {2.0f, 130.0f};
        wave = 0.71f;
    }
    d.Dist_SDetr = 488.0f;
    d.BL_Frame = "z-up";
    d.Dist_Units = "mm";
    d.Angl_Units = "deg";
    d.Det_Type = "Flat_rect";
    d.Ipsd = 2;
    // Must match the names and limits filled in: index 0 comes from the branch above, 1 to 3 from
    // the lines below.
    d.Num_Ang = 4;
    d.Num_Disp = 0;
    d.Ang_Names[1] = "Omega";
    d.Ang_Limits[1] = {1.0f, 49.0f};
    d.Ang_Names[2] = "Chi";
    d.Ang_Limits[2] = {77.0f, 202.0f};
    d.Ang_Names[3] = "Phi";
    d.Ang_Limits[3] = {-180.0f, 180.0f};
    // Needs the pixel counts set by the branch above. The Laue default allocates 2560 * 1980 =
    // 5068800 values, the other one 32 * 32 = 1024.
    Fill_Alphas(d.Alphas, d.Np_Horiz, d.Np_Vert);
    const Matrix3 ub = {{{-0.0989455f, 0.0045075f, -0.1588914f},
                         {0.0671905f, -0.1487497f, -0.0460609f},
                         {-0.1005396f, -0.0642365f, 0.0607861f}}};
    // No setting is passed, so Conv becomes the identity, in step with d.Setting.
    Update_Current_Instrm_UB(wave, ub);
    Instrm_Data.Current_Instrm_Set = true;
}

// Handles one keyword line at a time; sections with rows of their own take these from the same
// line reader. A keyword that matches no branch is passed over without an error. UBMAT is held
// back until the end because a WAVE or SETTING line may follow it.
void Read_Current_Instrm(std::string_view file) {
    Init_Err_InstrmData();
    const std::string name(LTCX_Text::Trimmed(file));
    std::error_code ec;
    std::ifstream in(name, std::ios::binary);
    // A directory can open as a stream on some platforms, so the kind of file is tested too. The
    // error_code overload keeps that test from throwing when the path does not exist.
    if (name.empty() || !std::filesystem::is_regular_file(name, ec) || !in)
        return void(Report("Error opening the file: " + name));
    std::vector<std::string> all;
    std::uintmax_t bytes = 0;
    for (std::string s; LTCX_Lines::Get_Line(in, s);) {
        // Counts the full length of the line plus its end, before the cut below; DET_ALPHAS
        // compares its table size with this sum.
        bytes += s.size() + 1;
        // The carriage return goes before the cut, so that files with either kind of line end lose
        // the same columns.
        if (!s.empty() && s.back() == '\r') s.pop_back();
        if (s.size() > Line_Width) s.resize(Line_Width);
        all.push_back(std::move(s));
    }
    Definition_Lines lines(std::move(all));

    // A copy of the current record keeps its owned arrays, as the reset does.
    Diffractometer_Type d;
    // Copied, not moved: the current instrument must still own its arrays if the read fails later.
    d.Alphas = Instrm_Data.Current_Instrm.Alphas;
    d.Range_Time = Instrm_Data.Current_Instrm.Range_Time;
    Reset(d);
    float orient_wave = d.Wave;
    bool wave_given = false, ub_given = false, setting_given = false, alphas_given = false;
    bool gamma = false, nu = false, x_lim = false, z_lim = false;
    // Size of the efficiency table until a DIM line gives another one. A DET_ALPHAS section is
    // read with the size known at that point, so its DIM line must come first.
    int pending_h = 32, pending_v = 32;
    Matrix3 ub{};

    // Gives no value, so "return fail(...)" reports and leaves the read in one step, before d
    // replaces the current instrument.
    auto fail = [&](std::string_view text) {
        Report("Error in file: " + name + std::string(text) + ", line " + std::to_string(lines.Line_Number()));
    };

    std::string line;
    while (lines.Next_Line(line)) {
        std::string left = line;
        LTCX_Text::Adjust_Left(left);
        left.resize(LTCX_Text::Len_Trim(left));
        if (Comment_Or_Empty(left)) continue;
        // "WAVE 0.71" splits into WAVE and 0.71. A line without a blank is all keyword, and its
        // value is empty.
        const std::size_t blank = left.find(' ');
        const std::string key = LTCX_String_Utilities::U_Case(left.substr(0, blank));
        std::string value = blank == std::string::npos ? std::string() : left.substr(blank + 1);
        LTCX_Text::Adjust_Left(value);
        value.resize(LTCX_Text::Len_Trim(value));

        if (key == "INFO") d.Info = Cut(value, 80);
        else if (key == "NAME") d.Name = Cut(value, 12);
        else if (key == "GEOM") {
            // The code and the name share the 15 characters of the field.
            const std::string field = value.substr(0, std::min<std::size_t>(15, value.size()));
            // "2  Eulerian_4C" gives code 2 and the name Eulerian_4C; blanks between them are
            // removed by the second Adjust_Left.
            const std::size_t b = field.find(' ');
            int code = 0;
            if (!Values(field.substr(0, b), code)) return fail(", reading the geometry code");
            d.Igeom = code;
            std::string g = b == std::string::npos ? std::string() : field.substr(b + 1);
            LTCX_Text::Adjust_Left(g);
            d.Geom = Cut(g, 15);
        } else if (key == "BLFR") d.BL_Frame = Cut(value, 6);
        else if (key == "DIST_UNITS") d.Dist_Units = Cut(value, 4);
        else if (key == "ANGL_UNITS") d.Angl_Units = Cut(value, 4);
        else if (key == "ROT_ORDER") d.Rot_Order = Cut(value, 3);
        else if (key == "DET_TYPE") {
            // Cut before the search, so a code after the 30th character is not seen. "Flat_rect
            // ipsd 1" gives 1, and a text without "ipsd" keeps the 2 set below.
            d.Det_Type = Cut(value, 30);
            d.Ipsd = 2;
            const std::size_t at = d.Det_Type.find("ipsd");
            if (at != std::string::npos) {
                int ipsd = 0;
                if (!LTCX_Lines::Text_List(std::string_view(d.Det_Type).substr(at + 4)).Next(ipsd))
                    return fail(", reading the type of detector (ipsd)");
                d.Ipsd = ipsd;
            }
        } else if (key == "DIST_DET") {
            if (!Values(value, d.Dist_SDetr)) return fail(", reading the distance sample-detector");
        } else if (key == "WAVE") {
            if (!Values(value, d.Wave)) return fail(", reading the wavelength");
            d.Wave_Max = d.Wave;
            orient_wave = d.Wave;
            wave_given = true;
        } else if (key == "WAVE_LIMITS" || key == "WAV_LIMITS") {
            // Limits of 0.7 and 5.5 give the orientation 3.1. If the file has both this line and
            // WAVE, the later of the two sets orient_wave.
            if (!Values(value, d.Wave_Min, d.Wave_Max)) return fail(", reading the wavelength limits");
            // The orientation's wavelength is the middle of the range.
            orient_wave = 0.5f * (d.Wave_Min + d.Wave_Max);
            wave_given = true;
        } else if (key == "DIM_XY" || key == "DIM_XZ" || key == "DIM_XZP") {
            // Read into locals and checked before d takes them. The pixel product is formed in
            // long long because 70000 * 70000 would overflow an int.
            int nh = 0, nv = 0;
            float h = 0, v = 0;
            if (!Values(value, h, v, nh, nv) || nh < 0 || nv < 0 || (long long)nh * nv > Max_Detector_Pixels)
                return fail(", reading the dimensions of the detector");
            d.Horiz = h;
            d.Vert = v;
            d.Np_Horiz = pending_h = nh;
            d.Np_Vert = pending_v = nv;
        } else if (key == "GAPS_DET") {
            if (!Values(value, d.Anode_Gap, d.Cathode_Gap))
                return fail(", reading the gaps between anodes and between cathodes");
        } else if (key == "GN_CENTRE") {
            if (!Values(value, d.Gamma_Centre, d.Nu_Centre)) return fail(", reading Gamma and Nu of detector centre");
        } else if (key == "TILT_ANGLES") {
            if (!Values(value, d.Tilt_X, d.Tilt_Y, d.Tilt_Z)) return fail(", reading the Tilt Angles");
            // Tilts of up to 1e-4 count as rounding: a line of three such values does not set the
            // flag.
            if (std::abs(d.Tilt_X) > 1e-4f || std::abs(d.Tilt_Y) > 1e-4f || std::abs(d.Tilt_Z) > 1e-4f)
                d.Tilted = true;
        } else if (key == "RESOL") {
            if (!Values(value, d.D_Min)) return fail(", reading the resolution d_min value");
        } else if (key == "GAM+_LIMITS") {
            if (!Values(value, d.Gam_Pos_Min, d.Gam_Pos_Max)) return fail(", reading the Gamma(positive) limits");
            gamma = true;
        } else if (key == "GAM-_LIMITS") {
            if (!Values(value, d.Gam_Neg_Min, d.Gam_Neg_Max)) return fail(", reading the Gamma(negative) limits");
            gamma = true;
        } else if (key == "NU_LIMITS") {
            if (!Values(value, d.Nu_Min, d.Nu_Max)) return fail(", reading the Nu limits");
            nu = true;
        } else if (key == "X_LIMITS") {
            if (!Values(value, d.X_Min, d.X_Max)) return fail(", reading the X limits");
            x_lim = true;
        } else if (key == "Z_LIMITS") {
            if (!Values(value, d.Z_Min, d.Z_Max)) return fail(", reading the Z limits");
            z_lim = true;
        } else if (key == "UBMAT") {
            // Each row must start on a line of its own, but may run over further lines. The matrix
            // waits in ub until the whole file is read.
            for (int i = 0; i < 3; ++i)
                if (!lines.Group(ub[i][0], ub[i][1], ub[i][2])) return fail(", reading the UB-matrix");
            ub_given = true;
        } else if (key == "SETTING") {
            Matrix3 s{};
            // The nine numbers are three vectors, stored as the columns of s. "1 0 0 0 0 1 0 -1 0"
            // puts (0, 0, 1) in the second column, so s[2][1] is 1 and s[1][2] is -1.
            if (!Values(value, s[0][0], s[1][0], s[2][0], s[0][1], s[1][1], s[2][1], s[0][2], s[1][2], s[2][2]))
                return fail(", reading the setting vectors");
            d.Setting = s;
            setting_given = true;
        } else if (key == "NUM_ANG") {
            int n = 0;
            if (Values(value, n)) {
                // Keeps the loops over Num_Ang within the fixed motor arrays. A value that cannot
                // be read leaves the count as it was.
                if (n > Max_Ang_Motors) return fail(", too many angular motors (at most 15)");
                d.Num_Ang = n;
            }
        } else if (key == "NUM_DISP") {
            int n = 0;
            if (Values(value, n)) {
                if (n > Max_Disp_Motors) return fail(", too many displacement motors (at most 10)");
                d.Num_Disp = n;
            }
        } else if (key == "ANG_LIMITS") {
            if (d.Num_Ang == 0) return fail(", Number of angular motors missing!");
            for (int m = 0; m < d.Num_Ang; ++m) {
                std::string motor;
                // A motor starts on a new line, as in "Omega 1.0 49.0 0.0 1.0": name, minimum,
                // maximum, offset and velocity. A name with blanks has to be quoted to stay one
                // word.
                lines.New_Group();
                if (!lines.Word(motor) || !lines.Number(d.Ang_Limits[m][0]) || !lines.Number(d.Ang_Limits[m][1]) ||
                    !lines.Number(d.Ang_Offsets[m]) || !lines.Number(d.Ang_Velocity[m]))
                    return fail(", reading the angular names, limits, offsets and velocities");
                d.Ang_Names[m] = Cut(motor, 12);
            }
        } else if (key == "DISP_LIMITS") {
            if (d.Num_Disp == 0) return fail(", Number of displacement motors missing!");
            for (int m = 0; m < d.Num_Disp; ++m) {
                std::string motor;
                // One number fewer than for an angular motor, as displacements have no velocity.
                lines.New_Group();
                if (!lines.Word(motor) || !lines.Number(d.Disp_Limits[m][0]) || !lines.Number(d.Disp_Limits[m][1]) ||
                    !lines.Number(d.Disp_Offsets[m]))
                    return fail(", reading the displacement limits");
                d.Disp_Names[m] = Cut(motor, 12);
            }
        } else if (key == "DET_OFF" || key == "DISP_CENTRE") {
            if (!Values(value, d.Det_Offsets[0], d.Det_Offsets[1], d.Det_Offsets[2]))
                return fail(", reading the detector offsets");
        } else if (key == "RANGE_TIME") {
            if (d.Num_Ang == 0)
                return fail(", the number of angular motors is needed before giving range_time values");
            d.Has_Range_Time = false;
            // Room for Max_Range_Pairs pairs per motor, so 4 motors take 8 * Max_Range_Pairs
            // floats. The max keeps a negative count from turning into a huge unsigned size.
            d.Range_Time.assign(std::size_t(std::max(d.Num_Ang, 0)) * 2 * Max_Range_Pairs, 0.0f);
            for (int m = 1; m <= d.Num_Ang; ++m) {
                std::string motor_line, left_motor;
                // Blank and comment lines are passed over before a motor's line. The pairs after
                // it are read as groups, which do not skip comments.
                do {
                    if (!lines.Next_Line(motor_line)) return fail(", reading section of pairs range - time");
                    left_motor = motor_line;
                    LTCX_Text::Adjust_Left(left_motor);
                    left_motor.resize(LTCX_Text::Len_Trim(left_motor));
                } while (Comment_Or_Empty(left_motor));
                // "Omega 3" announces three pairs. The name ends at the first blank and is not
                // stored: motors are matched by order, not by name.
                const std::size_t b = left_motor.find(' ');
                int pairs = 0;
                if (b == std::string::npos ||
                    !LTCX_Lines::Text_List(std::string_view(left_motor).substr(b + 1)).Next(pairs) || pairs < 0)
                    return fail(", reading name of motor and number of pairs range - time");
                // Checked before the loop, since more pairs would run into the storage of the next
                // motor.
                if (pairs > Max_Range_Pairs)
                    return fail(", more than 10 pairs range - time for motor: " + left_motor);
                for (int p = 1; p <= pairs; ++p)
                    if (!lines.Group(d.Range(1, p, m), d.Range(2, p, m)))
                        return fail(", reading pairs range - time for motor: " +
                                    std::string(LTCX_Text::Trimmed(motor_line)));
            }
            d.Has_Range_Time = true;
        } else if (key == "DET_ALPHAS") {
            // Each number takes at least two characters of the file.
            if ((long long)pending_h * pending_v > (long long)bytes / 2 + 1)
                return fail(", reading the efficiency of 2D-detector");
            // The size has passed the test against the file's length by now: 5068800 numbers would
            // need a file of about 10 MB, so a large DIM line in a short file is refused before
            // memory is taken.
            Fill_Alphas(d.Alphas, std::max(pending_h, 0), std::max(pending_v, 0));
            if (pending_h > 0)
                for (int v = 1; v <= pending_v; ++v) {
                    // A new group for each vertical index v, its numbers running along h. Starting
                    // afresh keeps extra text at the end of one row out of the next.
                    lines.New_Group();
                    for (int h = 1; h <= pending_h; ++h)
                        if (!lines.Number(d.Alphas(h, v))) return fail(", reading the efficiency of 2D-detector");
                }
            alphas_given = true;
        }
    }

    // Either of the two gamma lines is enough for gamma, but nu, x and z are needed as well.
    d.Limits_Given = gamma && nu && x_lim && z_lim;
    // Other instruments get a table of ones in the size last given, or 32 by 32. A Laue file
    // without the section keeps the table copied at the start.
    if (!alphas_given && !d.Laue()) Fill_Alphas(d.Alphas, pending_h, pending_v);
    // No failing exit follows. d has been moved from, so the lines below take the wavelength and
    // the setting from the stored record.
    Instrm_Data.Current_Instrm = std::move(d);
    // Without a wavelength line the orientation takes the instrument's.
    if (ub_given) Update_Current_Instrm_UB(wave_given ? orient_wave : Instrm_Data.Current_Instrm.Wave, ub,
                                           setting_given ? &Instrm_Data.Current_Instrm.Setting : nullptr);
    Instrm_Data.Current_Instrm_Set = true;
}

}  // namespace LTCX_Vintor_Instrm_Data
