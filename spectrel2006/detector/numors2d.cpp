// The numors of the 2D-detector window: the instrument chosen and its
// detector, the data folder listed, a range of numors read through the
// instrument data, stepping through numors and frames, and the header of
// the numor shown.
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>

#include "instruments/diffractometer_geometry.hpp"
#include "instruments/vintor_instrm_data.hpp"
#include "math/files.hpp"
#include "math/fixed_text.hpp"
#include "math/line_ends.hpp"
#include "spectrel2006/detector/panel2d.hpp"
#include "spectrel2006/detector/profiles.hpp"

namespace Spectrel2006 {

namespace {

namespace fs = std::filesystem;
namespace VI = LTCX_Vintor_Instrm_Data;
namespace G = LTCX_Diffractometer_Geometry;
using LTCX_Message_Windows::Show_Error_Message;
using LTCX_Message_Windows::Show_Info_Message;
using LTCX_UI::Field_State;

// Drives the panel of the detector window: Field_Changed_2D answers changed fields and
// Load_Numors_2D the buttons. An instrument sets the image size and the data folder,
// Scan_Numor_Directory lists that folder, and Read_Numor_Range loads the chosen files into
// d.Numors2D. From then on the step functions move Numor_Index and Current_Frame, which both count
// from 1, refresh the panel and redraw. Show_Numor_Info_2D also passes wavelength, UB matrix and
// detector geometry to the global instrument data, so it has to run before a redraw that relies on
// them.
constexpr int Display_Fields[] = {2023, 2017, 2019, 2021, 1585, 2022, 2016, 2018, 2020,
                                  2024, 1586, 1587, 1588, 1641, 1589, 1596, 1591, 1590};

void Enable(Kit& kit, std::initializer_list<int> ids, bool on) {
    for (int id : ids) kit.Form_Field_State(id, on ? Field_State::Enabled : Field_State::Disabled);
}

// A reading of the panel's integer field; `fallback` when it does not read.
int Field_Integer(Kit& kit, int id, int fallback) {
    int v = fallback;
    return kit.Form_Get_Integer(id, v) ? v : fallback;
}

// The instrument data's message, trimmed, and its error state cleared.
std::string Take_Instrument_Error() {
    // Copied into a string of its own first, so that the text returned does not depend on what the
    // reset does to the message.
    std::string m(LTCX_Text::Trimmed(VI::ERR_InstrmData_Mess));
    VI::Init_Err_InstrmData();
    return m;
}

// The numor of a file name: the whole name an integer, else -1.
int Name_Number(std::string_view name) {
    name = LTCX_Text::Stripped(name);
    int v = 0;
    const char* end = name.data() + name.size();
    const auto r = std::from_chars(name.data(), end, v);
    // The number must reach the end of the name: "012345" gives 12345, while "12345.gz", an empty
    // name and a number too large for an int give -1. A minus sign is read as well, so callers
    // test for a positive result.
    return r.ec == std::errc() && r.ptr == end && !name.empty() ? v : -1;
}

// The name the numor reader knows the instrument by: the 128 x 128
// detector's numors are of the VR6 kind.
std::string Reader_Name(const std::string& instrument) {
    const std::string n(LTCX_Text::Trimmed(instrument));
    // The comparison is exact and matches the spelling in the table of Instrument_Entry_2D. Other
    // names pass through with only their blanks trimmed.
    return n == "VR6new" ? std::string("VR6") : n;
}

// Null when Numor_Index is 0 or beyond the list. The pointer leads into Numors2D and must not be
// kept across a new reading, which reallocates the records.
const SXTAL_Numor* Shown_Record(const Detector2D_State& d) {
    return d.Numor_Index >= 1 && d.Numor_Index <= int(d.Numors2D.size())
               ? &d.Numors2D[std::size_t(d.Numor_Index - 1)]
               : nullptr;
}

// The numbers in the free form of a listing: each after a blank.
std::string Free_Reals(std::initializer_list<double> values) {
    std::string t;
    char b[40];
    for (double v : values) {
        std::snprintf(b, sizeof b, " %.7g", v);
        t += b;
    }
    return t;
}

void Close_Extra_Views(Kit& kit, Detector2D_State& d) {
    // Loops over pointers so that the ids in d are reset themselves. The value -1 marks a closed
    // window, and the mouse code opens a new one for an id below 1.
    for (int* w : {&d.Win_CrossSection, &d.Win_3D})
        if (*w >= 1) {
            kit.Close_Child_Window(*w);
            *w = -1;
        }
    kit.Select_Window(d.Win_Plot2D);
}

void Set_Folder(Kit& kit, Detector2D_State& d) {
    // The folder is taken back from the instrument data and not from what the user chose, so the
    // panel shows the one really in force. Call it before Scan_Numor_Directory, which reads
    // Data_Dir.
    d.Data_Dir = VI::Instrm_Data.Instrm_Dir;
    kit.Form_Put_Text(1579, std::string(LTCX_Text::Trimmed(d.Data_Dir)));
}

// In map mode a slice across the view axis plays the part of a frame, and this is their number.
// Without a view axis it is 0.
int Slices_Along_View(const Detector2D_State& d) {
    return d.View_L ? d.Map.Map_NL : d.View_K ? d.Map.Map_NK : d.View_H ? d.Map.Map_NH : 0;
}

// The view axis of the radio group 1649-1651.
void Read_View_Axis(Kit& kit, Detector2D_State& d) {
    const int r = kit.Form_Get_Radio(1649);
    // A reading outside the group leaves the axis as it was. Otherwise exactly one of the three
    // flags ends up set, for instance View_K for 1650.
    if (r < 1649 || r > 1651) return;
    d.View_H = r == 1649, d.View_K = r == 1650, d.View_L = r == 1651;
}

}  // namespace

// ---------------------------------------------------------------- instruments

bool Instrument_Entry_2D(int n, std::string& name, int& nx, int& ny, bool& settings) {
    struct Entry {
        const char* name;
        int nx, ny;
        bool settings;
    };
    // The position in this table is the item number of the instrument menu, counted from 1.
    // Entries without a size give zero pixels a frame, which Read_Numor_Range refuses unless an
    // instrument file supplies the size.
    static constexpr Entry table[8] = {
        {"", 0, 0, false},     {"VR3", 3200, 128, true}, {"VR6", 32, 32, true},   {"VR6new", 128, 128, true},
        {"VR7", 32, 32, true}, {"VR9", 640, 256, true},  {"LARINO", 0, 0, false}, {"2DMatrix", 0, 0, false}};
    // The output arguments are untouched on false, so the caller's instrument stays as it was.
    if (n < 1 || n > 8) return false;
    const Entry& e = table[n - 1];
    name = e.name, nx = e.nx, ny = e.ny, settings = e.settings;
    return true;
}

Detector_Geometry_2D Detector_Geometry_Of(std::string_view instrument) {
    const std::string_view n = LTCX_Text::Trimmed(instrument);
    if (n == "vr6new" || n == "VR6NEW" || n == "VR6new") return {488.0f, 1.0f, 1.0f, 128, 128, 2};
    if (n == "vr9" || n == "VR9") return {760.0f, 2.5f, 1.56f, 640, 256, 3};
    return {488.0f, 2.0f, 2.0f, 32, 32, 2};  // VR6, VR7 and any other
}

void Init_Detector_Image(Detector2D_State& d) {
    // With an instrument file in use, its size and name replace those just taken from the table,
    // and the settings are wanted whatever the table says. The name is cut to 12 characters.
    if (d.Instrm_File_Read) {
        const auto& ins = VI::Instrm_Data.Current_Instrm;
        d.Det_NX = ins.Np_Horiz, d.Det_NY = ins.Np_Vert;
        d.Instrm_Name = ins.Name.substr(0, std::min<std::size_t>(12, ins.Name.size()));
        d.Instrm_Settings_Wanted = true;
    }
    // Set before the size is checked, so a detector without a size leaves 0 here, the value that
    // stops a reading. The image arrays then keep their old contents.
    d.Pixels_Per_Frame = d.Det_NX * d.Det_NY;
    d.Plot2D_XMin = 1, d.Plot2D_XMax = float(d.Det_NX), d.Plot2D_YMin = 1, d.Plot2D_YMax = float(d.Det_NY);
    if (d.Det_NX < 1 || d.Det_NY < 1) return;
    // The axes hold pixel numbers from 1. A 32 x 32 detector gets 1 to 32 on both axes and 1024
    // zeroed intensities.
    d.Image2D_X.resize(std::size_t(d.Det_NX));
    d.Image2D_Y.resize(std::size_t(d.Det_NY));
    for (int i = 0; i < d.Det_NX; ++i) d.Image2D_X[std::size_t(i)] = float(i + 1);
    for (int j = 0; j < d.Det_NY; ++j) d.Image2D_Y[std::size_t(j)] = float(j + 1);
    d.Image2D.assign(std::size_t(d.Pixels_Per_Frame), 0.0f);
}

// With keep the numbers typed in fields 1582 and 1583 stay. Without it they are preset from the
// folder, the first to the smallest numor and the second to the middle entry. With a blank folder
// name the old listing is left alone.
void Scan_Numor_Directory(Kit& kit, Detector2D_State& d, bool keep) {
    if (LTCX_Text::Len_Trim(d.Data_Dir) == 0) return;
    d.Dir_Numor_Files.clear();
    d.Dir_Numor_Numbers.clear();
    // With an error code the iterator reports trouble instead of throwing, and the loop ends with
    // the names found so far.
    std::error_code ec;
    for (fs::directory_iterator it(fs::path(std::string(LTCX_Text::Trimmed(d.Data_Dir))), ec), end;
         !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) d.Dir_Numor_Files.push_back(it->path().filename().string());
    // The listing in name order, whatever order the system gives.
    std::sort(d.Dir_Numor_Files.begin(), d.Dir_Numor_Files.end());
    // Set for an empty folder too, as it tells only that the listing was made. Read_Numor_Range
    // lists again when it is false.
    d.Dir_Listed = true;
    const int n = int(d.Dir_Numor_Files.size());
    if (n == 0) {
        kit.Form_Put_Integer(1580, 0);
        kit.Form_Put_Integer(1581, 0);
        return;
    }
    // The numbers are derived after the sort, so that entry i of Dir_Numor_Numbers belongs to file
    // i. The reading loop relies on this pairing.
    int nmin = INT_MAX, nmax = INT_MIN;
    for (const std::string& f : d.Dir_Numor_Files) {
        const int v = Name_Number(f);
        d.Dir_Numor_Numbers.push_back(v);
        // Names that are no number count as -1 and must not pull the minimum down. The files
        // "100", "105" and "README" give 100 and 105.
        if (v > 0) nmin = std::min(nmin, v);
        nmax = std::max(nmax, v);
    }
    kit.Form_Put_Integer(1580, nmin);
    kit.Form_Put_Integer(1581, nmax);
    if (nmin != INT_MAX) {
        Enable(kit, {1582, 1583, 1584}, true);
        kit.Form_Integer_Range(1582, nmin, nmax);
        kit.Form_Integer_Range(1583, nmin, nmax);
    }
    // The middle entry is counted in name order: of five files it is the second, as max(5 / 2, 1)
    // - 1 is index 1, and of one file it is index 0.
    if (!keep) {
        kit.Form_Put_Integer(1582, nmin);
        // the middle entry of the listing (the first of a single file)
        kit.Form_Put_Integer(1583, d.Dir_Numor_Numbers[std::size_t(std::max(n / 2, 1) - 1)]);
    }
}

// ---------------------------------------------------------------- field changes

void Field_Changed_2D(Kit& kit, S_State& s, Detector2D_State& d, int field) {
    kit.Form_Select(Panel_Dialog_2D);
    if (field == 1656) {
        // Ticking the box only unlocks the file field and its button. The file itself is read when
        // 1658 is pressed.
        d.Instrm_File_Read = kit.Form_Get_Check(1656);
        Enable(kit, {1657, 1658}, d.Instrm_File_Read);
    } else if (field == 1577) {
        if (!Instrument_Entry_2D(kit.Form_Get_Option(1577), d.Instrm_Name, d.Det_NX, d.Det_NY,
                                 d.Instrm_Settings_Wanted))
            return;
        Init_Detector_Image(d);
        // Tested after Init_Detector_Image, because an instrument file can turn the flag on for an
        // entry whose table row has it off.
        if (!d.Instrm_Settings_Wanted) return;
        Enable(kit, {1620, 1626, 1627, 1628, 1579, 1578}, true);
        // The archive's root first, so that the folder is never taken
        // relative to wherever the program was started.
        if (!VI::Instrm_Data.Data_Root_Exists) VI::Initialize_Data_Directory();
        VI::Set_Instrm_Directory({}, std::string_view(LTCX_Text::Trimmed(d.Instrm_Name)));
        // An error is shown but does not end the step: the folder the instrument data holds is
        // still displayed and listed.
        if (VI::ERR_InstrmData)
            Show_Error_Message(kit, s.messages,
                               Take_Instrument_Error() + " An instrument file should be given!");
        Set_Folder(kit, d);
        Scan_Numor_Directory(kit, d, false);
    } else if (field == 1582 || field == 1583) {
        // Red marks a range that has been changed but not yet read; Read_Numor_Range turns the
        // field green. Until then the numor and frame controls are disabled, as they would show
        // records of the old range.
        kit.Form_Field_Colour(1592, LTCX_UI::Colour{255, 0, 0});
        Enable(kit, {1584}, true);
        Scan_Numor_Directory(kit, d, true);
        Enable_Numor_Fields_2D(kit, false);
    } else if (field == 1648) {
        const int entry = kit.Form_Get_Option(1648);
        // Back from the map to the frames. The image arrays have taken the size of a map section,
        // so Init_Detector_Image gives them the detector's size again.
        if (entry == 1) {
            d.Plot2D_XMin = 1, d.Plot2D_XMax = float(d.Det_NX), d.Plot2D_YMin = 1,
            d.Plot2D_YMax = float(d.Det_NY);
            d.Pixels_Per_Frame = d.Det_NX * d.Det_NY;
            d.Map_Mode = d.Projection_On = false;
            Init_Detector_Image(d);
            Enable(kit, {2023, 2017, 2019, 2021, 2024, 2022, 2018, 2020, 1653}, true);
            Enable(kit, {1649, 1650, 1651, 1652}, false);
        } else if (entry == 2) {
            d.Map_Mode = true, d.Projection_On = false;
            if (d.Numors_Read) {
                // Build_HKL_Map writes its listing before its last checks, so the lines are sent
                // to the information window whether or not it succeeds.
                std::ostringstream listing;
                std::string mess;
                if (!Build_HKL_Map(d, listing, mess)) Show_Error_Message(kit, s.messages, mess);
                std::istringstream lines(listing.str());
                for (std::string line; LTCX_Lines::Get_Line(lines, line);)
                    LTCX_Message_Windows::Write_Info_Window(kit, s.messages, Trim_Right(line));
                // In map mode the frame number means a slice, so it starts again at 1 and the
                // number available is that along the view axis.
                d.Current_Frame = 1;
                d.Frames_Available = Slices_Along_View(d);
                kit.Form_Put_Integer(1596, d.Frames_Available);
            }
            Enable(kit, {1649, 1650, 1651, 1652, 1653, 1579, 1578}, true);
            Enable(kit, {2023, 2017, 2019, 2021}, false);
            kit.Form_Put_Integer(1586, d.Current_Frame);
        } else {
            d.Map_Mode = false;
            return;
        }
        Redraw_2D(kit, s, d);
    }
}

// ---------------------------------------------------------------- numors

int Maximum_Frame_2D(const SXTAL_Numor& r) {
    // Starting from minus infinity lets a numor with only negative values still yield its largest.
    // The strict comparison keeps the first of equal frames and passes over values that are not
    // numbers: maxima of 5, 9 and 9 give frame 2. Without frames the result is 1.
    float best = -INFINITY;
    int frame = 1;
    for (int f = 1; f <= r.Counts.cols; ++f)
        for (float v : r.Counts.Column(f))
            if (v > best) best = v, frame = f;
    return frame;
}

void Locate_Numor_2D(Kit& kit, Detector2D_State& d, int numor, int& index) {
    // An index of 0 tells the caller that the numor is not loaded. In that case the frame number
    // and the number of frames are left alone.
    index = 0;
    // N_Numors is the size asked for until a reading ends, so the search is also bounded by the
    // records that exist.
    const int n = std::min(d.N_Numors, int(d.Numors2D.size()));
    for (int i = 1; i <= n && index == 0; ++i)
        if (d.Numors2D[std::size_t(i - 1)].Numor == numor) index = i;
    if (index == 0) return;
    const int frames = d.Numors2D[std::size_t(index - 1)].N_Frames;
    kit.Form_Integer_Range(1586, 1, std::max(frames, 1));
    // A numor found starts at its first frame. Callers that want its strongest frame must set
    // Current_Frame after this call.
    d.Current_Frame = 1;
    d.Frames_Available = frames;
}

void Enable_Numor_Fields_2D(Kit& kit, bool on) {
    for (int id : Display_Fields) kit.Form_Field_State(id, on ? Field_State::Enabled : Field_State::Disabled);
}

void Show_Frame_Info_2D(Kit& kit, Detector2D_State& d) {
    // A profile plot or a projection has no frame to step through, so the buttons keep the state
    // given to them elsewhere.
    if (d.Display_Mode_2D == 1 || d.Projection_On) return;
    // With a single frame this branch wins over the next one and the forward buttons stay enabled.
    // Show_Frame_Step then holds the number at Frames_Available.
    if (d.Current_Frame == 1) {
        Enable(kit, {2022, 2016}, false);
        Enable(kit, {2018, 2020}, true);
    } else if (d.Current_Frame == d.Frames_Available) {
        Enable(kit, {2022, 2016}, true);
        Enable(kit, {2018, 2020}, false);
    } else {
        Enable(kit, {2022, 2016, 2018, 2020}, true);
    }
    kit.Form_Put_Integer(1586, d.Current_Frame);
    // A slice of the map mixes pixels of many frames and has no setting angles of its own.
    if (d.Map_Mode) return;
    if (const SXTAL_Numor* r = Shown_Record(d)) {
        float gamma, omega, chi, phi;
        G::Frame_Setting(*r, d.Current_Frame, gamma, omega, chi, phi);
        kit.Form_Put_Text(1589, Free_Reals({gamma, omega, chi, phi}));
    }
}

void Show_Numor_Info_2D(Kit& kit, Detector2D_State& d) {
    const SXTAL_Numor* rp = Shown_Record(d);
    if (!rp) return;
    const SXTAL_Numor& r = *rp;
    kit.Form_Put_Text(1587, std::string(LTCX_Text::Stripped(r.Header)));
    kit.Form_Put_Text(1588, " " + r.Title);
    // A q-scan shows its two end points with their decimals. Any other scan shows one reflection
    // rounded to integers, so 1.98 appears as 2.
    if (r.Scan_Type == "q-scan") {
        kit.Form_Put_Text(1641, " => Q-scan: (" + Free_Reals({r.HKL_Min[0], r.HKL_Min[1], r.HKL_Min[2]}) +
                                    " ) --> (" + Free_Reals({r.HKL_Max[0], r.HKL_Max[1], r.HKL_Max[2]}) +
                                    " )");
    } else {
        std::string t = " ===> hkl: (";
        for (float h : r.HKL_Min) t += " " + std::to_string(std::lround(h));  // halves away from zero
        kit.Form_Put_Text(1641, t + " )");
    }
    if (d.Map_Mode) {
        kit.Form_Put_Integer(1596, d.Frames_Available);
    } else {
        float gamma, omega, chi, phi;
        G::Frame_Setting(r, d.Current_Frame, gamma, omega, chi, phi);
        kit.Form_Put_Text(1589, Free_Reals({gamma, omega, chi, phi}));
        kit.Form_Put_Integer(1596, r.N_Frames);
        kit.Form_Put_Text(1591, Free_Reals({r.Wave}));
        kit.Form_Put_Text(1590, std::string(LTCX_Text::Trimmed(r.Scan_Type)));
    }
    if (!d.Instrm_Settings_Wanted) return;
    VI::Matrix3 ub{};
    // The record stores the matrix column by column, so row i and column j lie at 3 * j + i, and
    // the element in row 0 and column 1 is UB[3]. A matrix entered by the user is indexed by row
    // and column and takes precedence.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            ub[i][j] =
                d.UB_From_User ? d.UB_User[std::size_t(i)][std::size_t(j)] : r.UB[std::size_t(3 * j + i)];
    // The map and the hkl read-out take wavelength and orientation from the instrument data and
    // not from the record, so this must follow every change of the numor shown.
    VI::Update_Current_Instrm_UB(r.Wave, ub);
    // An instrument file already describes the detector, so the call needs no arguments. Otherwise
    // the geometry is looked up by the instrument's name.
    if (d.Instrm_File_Read) {
        G::Set_Detector_Geometry();
    } else {
        const Detector_Geometry_2D g = Detector_Geometry_Of(d.Instrm_Name);
        G::Set_Detector_Geometry(g.distance, g.pixel_width, g.pixel_height, g.columns, g.rows, g.layout);
    }
}

// ---------------------------------------------------------------- the push buttons

namespace {

// The numor range of fields 1582 and 1583 read from the data folder.
void Read_Numor_Range(Kit& kit, S_State& s, Detector2D_State& d) {
    kit.Set_Cursor(LTCX_UI::Cursor_Shape::Busy);
    d.Numors2D_Loaded = false;
    // The fallbacks are chosen so that two unreadable fields give -1 - 0 + 1 = 0 numors and end in
    // the message below. A range of 100 to 105 gives 6.
    d.Numor_First = Field_Integer(kit, 1582, 0);
    d.Numor_Last = Field_Integer(kit, 1583, -1);
    d.N_Numors = d.Numor_Last - d.Numor_First + 1;
    if (d.N_Numors <= 0) {
        Show_Info_Message(kit, s.messages, "No Numors for allocating are present!!!");
        return kit.Set_Cursor(LTCX_UI::Cursor_Shape::Arrow);
    }
    if (d.Pixels_Per_Frame <= 0) {
        Show_Info_Message(kit, s.messages, "Pixels by Frame is zero!!!");
        return kit.Set_Cursor(LTCX_UI::Cursor_Shape::Arrow);
    }
    // A reading after another lists the folder again: the listing of the
    // last one was given up with it.
    if (!d.Dir_Listed) Scan_Numor_Directory(kit, d, true);
    // Cleared before the records are replaced, because pending events are processed during the
    // loop. The step buttons do nothing while Numors_Read is false, and an index of 0 makes
    // Shown_Record return null.
    d.Numors_Read = false;
    d.Numor_Index = 0;
    // Room for the whole range is made first, and the records not filled are cut off after the
    // loop.
    VI::Allocate_SXTAL_Numors(d.N_Numors, {}, {}, {}, d.Numors2D);
    LTCX_UI::Form_Template progress;
    progress.id = Progress_Dialog_2D;
    progress.caption = "Reading Numors...";
    progress.width = 160, progress.height = 40;
    LTCX_UI::Add_Form_Control(progress, 1595, LTCX_UI::Form_Control_Kind::Progress_Bar, "", 8, 8, 144, 10);
    LTCX_UI::Add_Form_Control(progress, 0, LTCX_UI::Form_Control_Kind::Label, "0%", 8, 22, 20, 9);
    LTCX_UI::Add_Form_Control(progress, 0, LTCX_UI::Form_Control_Kind::Label, "50%", 72, 22, 20, 9);
    LTCX_UI::Add_Form_Control(progress, 0, LTCX_UI::Form_Control_Kind::Label, "100%", 134, 22, 20, 9);
    // The progress form is optional: if it does not load, the numors are read without it.
    const bool shown = kit.Form_Load(progress);
    if (shown) {
        kit.Form_Show(LTCX_UI::Form_Place::Semi_Modeless);
        kit.Form_Integer_Range(1595, 1, d.N_Numors);
    }
    const std::string reader = Reader_Name(d.Instrm_Name);
    const fs::path folder(std::string(LTCX_Text::Trimmed(d.Data_Dir)));
    int k = 0;
    bool failed = false;
    // The bound on k matters when two names give the same number, such as "100" and "0100".
    // Without it the files could outnumber the records allocated.
    for (std::size_t i = 0; i < d.Dir_Numor_Files.size() && k < d.N_Numors; ++i) {
        const int n = d.Dir_Numor_Numbers[i];
        // Files whose names are not numbers carry -1 and are left out here, even when the typed
        // range starts below 1.
        if (n < 1 || n < d.Numor_First || n > d.Numor_Last) continue;
        VI::Read_SXTAL_Numor((folder / d.Dir_Numor_Files[i]).string(), reader, d.Numors2D[std::size_t(k)]);
        if (VI::ERR_InstrmData) {
            Show_Info_Message(kit, s.messages, Take_Instrument_Error());
            failed = true;
            // k has not been raised for the file that failed, so the resize below drops its
            // record. The ones read before it are kept.
            break;
        }
        ++k;
        if (shown) {
            kit.Form_Put_Integer(1595, k);
            kit.Process_Pending();
        }
    }
    if (shown) kit.Form_Unload();
    kit.Form_Select(Panel_Dialog_2D);
    // With a range of 100 to 105 and no file for 103, six records were allocated and five remain.
    // N_Numors then counts the records and no longer the span of the range.
    d.Numors2D.resize(std::size_t(k));
    d.N_Numors = k;
    // The listing goes with the reading; the next one lists again.
    d.Dir_Numor_Files.clear();
    d.Dir_Numor_Numbers.clear();
    d.Dir_Listed = false;
    kit.Set_Cursor(LTCX_UI::Cursor_Shape::Arrow);
    // The check waits until the progress form, the cursor and the listing have been dealt with, so
    // that a failed reading leaves none of them behind. Numors_Read stays false.
    if (failed) return;
    if (k == 0) {
        // Nothing of the range in the folder: nothing to show.
        Show_Info_Message(kit, s.messages, "No Numors for allocating are present!!!");
        return;
    }
    d.Numors_Read = d.Numors2D_Loaded = true;
    d.Numor_Shown = d.Numors2D[0].Numor;
    kit.Form_Integer_Range(1585, d.Numor_First, d.Numor_Last);
    kit.Form_Field_Colour(1592, LTCX_UI::Colour{0, 255, 0});
    Enable_Numor_Fields_2D(kit, true);
    Locate_Numor_2D(kit, d, d.Numor_Shown, d.Numor_Index);
    if (d.Numor_Index == 0) return;
    Show_Toolbar_2D(kit, d);
    // Placed after Locate_Numor_2D, which sets the frame to 1. The view opens on the frame with
    // the largest count.
    d.Current_Frame = Maximum_Frame_2D(d.Numors2D[std::size_t(d.Numor_Index - 1)]);
    kit.Form_Put_Integer(1585, d.Numor_Shown);
    Enable(kit, {2023, 2017}, false);
    kit.Form_Put_Integer(1586, d.Current_Frame);
    Enable(kit, {2022, 2016}, false);
    Enable(kit, {1648, 1653, 1654}, true);
    // Puts wavelength, UB matrix and geometry in place before the first drawing of the new numor.
    Show_Numor_Info_2D(kit, d);
    Redraw_2D(kit, s, d);
}

// The numor shown moved to `start`, then by `step` (+1 or -1) until a
// numor read is found, at most `lookups` times, never past `limit`.
bool Step_To_Numor(Kit& kit, Detector2D_State& d, int start, int step, int limit, int lookups) {
    // Numor_Shown moves along with the search and keeps the last number tried, even when nothing
    // is found. If 103 is missing and the search starts there going up, the second lookup finds
    // 104.
    d.Numor_Shown = start;
    Locate_Numor_2D(kit, d, d.Numor_Shown, d.Numor_Index);
    for (int n = 1; d.Numor_Index == 0 && n < lookups && d.Numor_Shown != limit; ++n) {
        // Only the sign of step counts. The clamp keeps the number from passing the limit, and
        // reaching the limit ends the loop.
        d.Numor_Shown = step > 0 ? std::min(d.Numor_Shown + 1, limit) : std::max(d.Numor_Shown - 1, limit);
        Locate_Numor_2D(kit, d, d.Numor_Shown, d.Numor_Index);
    }
    return d.Numor_Index != 0;
}

void Show_Numor_Step(Kit& kit, S_State& s, Detector2D_State& d, int control) {
    // As many lookups as the range has numbers, so that a search from one end can reach the other
    // across any gaps.
    const int span = d.Numor_Last - d.Numor_First + 1;
    // Shows the first numor loaded, counted from the start of the range, and leaves only the
    // forward buttons enabled. The lambda after it does the same from the other end.
    auto first = [&] {
        Step_To_Numor(kit, d, d.Numor_First, +1, d.Numor_Last, span);
        Enable(kit, {2023, 2017}, false);
        Enable(kit, {2019, 2021}, true);
    };
    auto last = [&] {
        Step_To_Numor(kit, d, d.Numor_Last, -1, d.Numor_First, span);
        Enable(kit, {2023, 2017}, true);
        Enable(kit, {2019, 2021}, false);
    };
    const char* not_loaded =
        "Searched Numor is not loaded in the list, change the range and re-start reading!";
    if (control == 2023) {
        first();
    } else if (control == 2021) {
        last();
    } else if (control == 2017) {
        // The step back gives up after 11 lookups, so from 150 it tries 149 down to 139, while the
        // step forward searches to the end of the range. A failed search shows the error and falls
        // back to the first numor.
        if (!Step_To_Numor(kit, d, std::max(d.Numor_Shown - 1, d.Numor_First), -1, d.Numor_First, 11)) {
            Show_Error_Message(kit, s.messages, not_loaded);
            first();
        } else if (d.Numor_Shown == d.Numor_First) {
            Enable(kit, {2023, 2017}, false);
            Enable(kit, {2019, 2021}, true);
        } else if (d.Numor_Shown == d.Numor_Last - 1) {
            Enable(kit, {2023, 2017, 2019, 2021}, true);
        }
    } else {
        // The search ends at the last numor of the range.
        if (!Step_To_Numor(kit, d, std::min(d.Numor_Shown + 1, d.Numor_Last), +1, d.Numor_Last, span)) {
            Show_Error_Message(kit, s.messages, not_loaded);
            last();
        } else if (d.Numor_Shown == d.Numor_Last) {
            Enable(kit, {2023, 2017}, true);
            Enable(kit, {2019, 2021}, false);
        } else if (d.Numor_Shown == d.Numor_First + 1) {
            Enable(kit, {2023, 2017, 2019, 2021}, true);
        }
    }
    kit.Form_Put_Integer(1585, d.Numor_Shown);
    // Must follow the search, which has set the frame to 1. The two information calls below show
    // the angles of the frame chosen here.
    if (const SXTAL_Numor* r = Shown_Record(d)) d.Current_Frame = Maximum_Frame_2D(*r);
    Show_Frame_Info_2D(kit, d);
    Show_Numor_Info_2D(kit, d);
    // The cross section and the 3D view were drawn from the previous numor. Closing them also
    // selects the plot window again for the redraw.
    Close_Extra_Views(kit, d);
    Redraw_2D(kit, s, d);
}

void Show_Frame_Step(Kit& kit, S_State& s, Detector2D_State& d, int control) {
    // A reference, so each branch below changes the state itself. A control that is none of the
    // four step buttons goes to the strongest slice or frame.
    int& f = d.Current_Frame;
    if (control == 2022)
        f = 1;
    else if (control == 2016)
        f = std::max(f - 1, 1);
    else if (control == 2018)
        f = std::min(f + 1, d.Frames_Available);
    else if (control == 2020)
        f = d.Frames_Available;
    else if (d.Map_Mode)
        f = Map_Maximum_Slice(d);
    else if (const SXTAL_Numor* r = Shown_Record(d))
        f = Maximum_Frame_2D(*r);
    Show_Frame_Info_2D(kit, d);
    Close_Extra_Views(kit, d);
    Redraw_2D(kit, s, d);
}

void Accept_View(Kit& kit, S_State& s, Detector2D_State& d) {
    // The axis has to be read before the slices are counted, since their number depends on it. The
    // view then starts at slice 1.
    Read_View_Axis(kit, d);
    d.Frames_Available = Slices_Along_View(d);
    d.Current_Frame = 1;
    kit.Form_Put_Integer(1586, d.Current_Frame);
    kit.Form_Put_Integer(1596, d.Frames_Available);
    // A projection is a single image, so there is nothing to step through.
    if (d.Projection_On) {
        Enable(kit, {2022, 2016, 2018, 2020, 2024}, false);
    } else {
        Enable(kit, {2022, 2018, 2020, 2024}, true);
        Enable(kit, {2016}, false);
    }
    Redraw_2D(kit, s, d);
}

void Toggle_Projection(Kit& kit, S_State& s, Detector2D_State& d) {
    d.Projection_On = !d.Projection_On;
    if (d.Map_Mode) Read_View_Axis(kit, d);
    d.Current_Frame = 1;
    if (d.Projection_On) {
        // The projection counts as one frame. Switching it off restores the number of slices along
        // the view axis or of frames in the numor shown, or 0 when there is none.
        d.Frames_Available = 1;
        Enable(kit, {2022, 2016, 2018, 2020}, false);
    } else {
        const SXTAL_Numor* r = Shown_Record(d);
        d.Frames_Available = d.Map_Mode ? Slices_Along_View(d) : r ? r->N_Frames : 0;
        Enable(kit, {2022, 2018, 2020, 2024}, true);
        Enable(kit, {2016}, false);
    }
    kit.Form_Put_Integer(1586, d.Current_Frame);
    kit.Form_Put_Integer(1596, d.Frames_Available);
    Redraw_2D(kit, s, d);
}

void Search_Numor(Kit& kit, S_State& s, Detector2D_State& d) {
    const int numor = Field_Integer(kit, 1620, 0);
    int year = -1, cycle = -1;
    // The first item of the year list stands for no choice, so year stays -1. From the others the
    // last two digits are taken: "2014" gives 14.
    if (const int item = kit.Form_Get_Option(1626); item > 1 && item <= int(d.Year_List.size())) {
        const std::string& y = d.Year_List[std::size_t(item - 1)];
        year = Name_Number(y.substr(y.size() >= 2 ? y.size() - 2 : 0));
    }
    if (const int item = kit.Form_Get_Option(1627); item >= 1 && item <= 7) cycle = item;
    // Year and cycle are given together or not at all. Only then is the pair either passed on or
    // left out of the search.
    if (!((year > 0 && cycle > 0) || (year == -1 && cycle == -1))) {
        Show_Info_Message(kit, s.messages,
                          "Please, Select a Year and the Reactor cycle on the respective list!!");
        return;
    }
    VI::Initialize_Data_Directory();
    kit.Set_Cursor(LTCX_UI::Cursor_Shape::Busy);
    std::string path, archive;
    VI::Locate_Numor_File(numor, std::string(LTCX_Text::Trimmed(d.Instrm_Name)), path,
                          year > 0 ? std::optional<int>(year) : std::nullopt,
                          year > 0 ? std::optional<int>(cycle) : std::nullopt, &archive);
    // A numor found only compressed comes back as an uncompressed copy in
    // the scratch folder: its folder is the archive's, and the copy, not
    // read here, is not left behind.
    if (!path.empty() && !archive.empty() && archive != path) {
        // The condition above keeps this from deleting the data file itself, since only a path
        // that differs from its archive is a copy. An error in removing it is ignored.
        std::error_code ec;
        fs::remove(LTCX_Files::To_Path(path), ec);
        path = archive;
    }
    kit.Set_Cursor(LTCX_UI::Cursor_Shape::Arrow);
    if (LTCX_Text::Len_Trim(path) == 0) {
        Show_Error_Message(kit, s.messages, "Given Numor not found! Please check it!");
        // Puts the search fields back to no choice: item 1 of the years and item 8 of the cycles,
        // which lies beyond the seven cycles accepted above.
        kit.Form_Put_Integer(1620, 1);
        kit.Form_Put_Option(1626, 1);
        kit.Form_Put_Option(1627, 8);
        return;
    }
    // The folder of the file found, whichever separator its path uses.
    VI::Set_Instrm_Directory(
        LTCX_Files::To_Path(std::string(LTCX_Text::Trimmed(path))).parent_path().string());
    if (VI::ERR_InstrmData) Show_Error_Message(kit, s.messages, Take_Instrument_Error());
    Set_Folder(kit, d);
    kit.Set_Cursor(LTCX_UI::Cursor_Shape::Busy);
    // The listing comes before the two fields are filled because it sets their allowed range from
    // the folder. The numor found becomes both ends of the range, and button 1584 then reads it.
    Scan_Numor_Directory(kit, d, true);
    kit.Set_Cursor(LTCX_UI::Cursor_Shape::Arrow);
    kit.Form_Put_Integer(1582, numor);
    kit.Form_Put_Integer(1583, numor);
}

}  // namespace

void Load_Numors_2D(Kit& kit, S_State& s, Detector2D_State& d, int control) {
    kit.Form_Select(Panel_Dialog_2D);
    switch (control) {
        case 1658: {
            LTCX_UI::File_Request request;
            request.title = "Open instrument file";
            request.filter = "all files|*.*|";
            const LTCX_UI::File_Choice c = kit.Select_Open_File(request);
            // The panel is selected again after the file dialog, so that the form calls that
            // follow address it. A cancelled choice changes nothing.
            kit.Form_Select(Panel_Dialog_2D);
            if (!c.confirmed) return;
            d.Instrm_File_Name = c.path;
            VI::Read_Current_Instrm(c.path);
            if (VI::ERR_InstrmData)
                Show_Error_Message(kit, s.messages, Take_Instrument_Error());
            else
                kit.Form_Put_Text(1657, c.path);
            return;
        }
        case 1578: {
            LTCX_UI::File_Request request;
            request.title = "Select Data Directory";
            request.folder = std::string(LTCX_Text::Stripped(kit.Form_Get_Text(1579)));
            const LTCX_UI::File_Choice c = kit.Select_Folder(request);
            kit.Form_Select(Panel_Dialog_2D);
            if (!c.confirmed) return;
            VI::Set_Instrm_Directory(std::string(LTCX_Text::Stripped(c.path)));
            if (VI::ERR_InstrmData) Show_Error_Message(kit, s.messages, Take_Instrument_Error());
            Set_Folder(kit, d);
            // A new folder presets the range fields from its own files, as the old numbers need
            // not exist there.
            Scan_Numor_Directory(kit, d, false);
            return;
        }
        case 1628:
            return Search_Numor(kit, s, d);
        case 1584:
            return Read_Numor_Range(kit, s, d);
        case 2023:
        case 2017:
        case 2019:
        case 2021:
            // The step buttons are ignored until a reading has succeeded.
            if (d.Numors_Read) Show_Numor_Step(kit, s, d, control);
            return;
        case 2022:
        case 2016:
        case 2018:
        case 2020:
        case 2024:
            if (d.Numors_Read) Show_Frame_Step(kit, s, d, control);
            return;
        case 1652:
            return Accept_View(kit, s, d);
        case 1653:
            return Toggle_Projection(kit, s, d);
        case 1654:
            return Enter_UB_Matrix_2D(kit, s, d);
        case 1597:
            // Set before the dialog opens, so that it finds the contour plot as the current mode.
            // The redraw is left out while no plot is on the screen.
            s.plot.Plot_Mode = "graph_2dcontour";
            Preferences_Dialog(kit, s);
            kit.Form_Select(Panel_Dialog_2D);
            if (d.Plot_Shown_2D) Redraw_2D(kit, s, d);
            return;
        default:
            return;
    }
}

void Panel_After_Toolbar_2D(Kit& kit, Detector2D_State& d, Panel_Update_2D update) {
    // Form calls need a loaded panel, and the toolbar can act without one.
    if (update == Panel_Update_2D::None || !d.Panel_Loaded) return;
    kit.Form_Select(Panel_Dialog_2D);
    if (update == Panel_Update_2D::Contour_Shown) {
        // Sets the step buttons from the current frame, so that they agree with the contour plot
        // now on the screen.
        Show_Frame_Info_2D(kit, d);
        Enable(kit, {1586, 2024}, true);
        Show_Numor_Info_2D(kit, d);
    } else {
        // Only the field shows 1; Current_Frame keeps its value, so a later contour plot returns
        // to the same frame.
        kit.Form_Put_Integer(1586, 1);
        Enable(kit, {2022, 2016, 2018, 2020, 2024, 1586}, false);
    }
}

}  // namespace Spectrel2006
