// One group of numors: calibrated, added and written as a powder pattern.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <span>

#include "instruments/diffractometer_geometry.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/string_utilities.hpp"
#include "messages_console/messages_console.hpp"
#include "numfetch/numfetch.hpp"
#include "numfetch/zhkl_volume.hpp"

namespace Numfetch {

using LTCX_Messages_Console::Print_Error;
namespace Pat = LTCX_Diffraction_Patterns;

Sum_Arguments Adder_Arguments(const Numfetch_Options& o, std::string_view instrument, bool calibration_read) {
    Sum_Arguments a;
    const std::string ins = LTCX_String_Utilities::U_Case(LTCX_Text::Trimmed(instrument));
    const bool norm = o.Norm_Value > 0.01f;
    a.Calibration = calibration_read;
    if (ins == "VR2" || ins == "VR0") {
        if (norm) a.Norm = o.Norm_Signed;
        if (calibration_read) {
            a.Angles = o.Use_Angles;
            a.Permute = !o.Use_Angles && o.Permute_Alphas;
        }
    } else if (ins == "VR1") {
        if (norm) a.Norm = o.Norm_Value;
    } else if (ins == "VR5") {
        if (norm) a.Norm = o.Norm_Value;
        if (o.Detector > 0) a.Detector = o.Detector;
    }
    return a;
}

namespace {

std::string Message() { return std::string(LTCX_Text::Trimmed(Instrm::ERR_InstrmData_Mess)); }

void Log(Numfetch_State& st, const std::string& line) {
    if (st.Log) st.Log->Stream() << line << '\n';
}

// The calibration file of the run, read again for every group; false when
// it was named and does not read (the group is then not summed: without its
// calibration the sum would be another pattern than the one asked for).
bool Read_Calibration(Numfetch_State& st, const std::string& ins, bool report) {
    st.Calibration_Read = false;
    const std::string file(LTCX_Text::Trimmed(st.Options.Cal_File));
    if (file.empty()) return true;
    Instrm::Read_Calibration_File(file, ins, st.Detector_Calibration);
    if (Instrm::ERR_InstrmData) {
        Report_Failed_Step(st, Message());
        return false;
    }
    st.Calibration_Read = true;
    if (report) {
        st.Out() << " => Calibration file: " << file << '\n';
        Log(st, "");
        Log(st, " => Calibration file: " + file);
    }
    return true;
}

// Excluded cells are made inactive in the calibration the adder applies;
// without a file a unit calibration carries them: VR2 and VR0 cells in one
// row, VR5 cells bank after bank (64 a bank, 9 banks), at no angle offset.
// Cells are numbered in the order of the calibration's flags.
const Instrm::Calibration_Detector_Type* Calibration_For_Sum(Numfetch_State& st, const std::string& ins,
                                                             Instrm::Calibration_Detector_Type& unit) {
    const auto& o = st.Options;
    if (st.Calibration_Read) {
        auto& cal = st.Detector_Calibration;
        for (int c = 1; c <= Max_Cells; ++c)
            if (o.Excluded_Cells[std::size_t(c)] && std::size_t(c) <= cal.Active.size()) cal.Active[std::size_t(c - 1)] = 0;
        return &cal;
    }
    if (o.Num_Excluded_Cells == 0) return nullptr;
    int points = 1, dets = 0;
    if (ins == "VR5") {
        points = 64;
        dets = 9;
    } else if (ins == "VR2" || ins == "VR0") {
        for (int i = 0; i < st.Numors_Read; ++i)
            if (st.Active_Marks[std::size_t(i)]) dets = std::max(dets, st.Powder_Numors[std::size_t(i)].N_Pixels);
    }
    if (dets < 1) return nullptr;
    const auto cells = std::size_t(points) * std::size_t(dets);
    unit.Name = ins;
    unit.Num_Det = dets;
    unit.Num_Points = points;
    unit.Positions.assign(std::size_t(dets), 0.0f);
    unit.Effic.Allocate(points, dets);
    std::fill(unit.Effic.v.begin(), unit.Effic.v.end(), 1.0f);
    unit.Active.assign(cells, 1);
    for (std::size_t c = 1; c <= std::min<std::size_t>(cells, Max_Cells); ++c)
        if (o.Excluded_Cells[c]) unit.Active[c - 1] = 0;
    return &unit;
}

// The points of a banana detector's sum (VR2, VR0) are its cells, in the
// calibration's order of positions when the sum was ordered by it: the
// points of excluded cells are flagged, so that the writers leave them out
// (or, in the formats of constant step, give them their neighbours' value)
// instead of writing a count of 0 with a sigma of 0. The points of the
// other instruments lie on a grid of angles, not cells: none is flagged.
std::unique_ptr<bool[]> Excluded_Points(const Numfetch_State& st, const std::string& ins,
                                        const Sum_Arguments& a,
                                        const Instrm::Calibration_Detector_Type* cal) {
    const auto& o = st.Options;
    const int n = st.Sum_Pattern.npts;
    if (o.Num_Excluded_Cells == 0 || n < 1 || !(ins == "VR2" || ins == "VR0")) return nullptr;
    const bool ordered =
        cal && st.Calibration_Read && (a.Angles || a.Permute) && int(cal->Cell_Order.size()) >= n;
    std::unique_ptr<bool[]> points(new bool[std::size_t(n)]{});
    for (int q = 1; q <= n; ++q) {
        const int cell = ordered ? cal->Cell_Order[std::size_t(q - 1)] : q;
        points[std::size_t(q - 1)] = cell >= 1 && cell <= Max_Cells && o.Excluded_Cells[std::size_t(cell)];
    }
    return points;
}

void Write_Sum(Numfetch_State& st, const std::string& file_name, const bool* excluded = nullptr) {
    auto& o = st.Options;
    auto& pat = st.Sum_Pattern;
    st.Out() << " => Writing file: " << file_name << '\n';
    Log(st, " => Writing file: " + file_name);
    if (st.Buffer && *st.Buffer) st.Buffer->Stream() << file_name << '\n';
    for (int k = 0; k < pat.npts && std::size_t(k) < pat.x.size(); ++k) pat.x[std::size_t(k)] += o.Zero_Shift;
    // The default limits follow the shifted pattern, so that no end is cut.
    if (!o.X_Min_Given) o.X_Min = pat.x_min + o.Zero_Shift;
    if (!o.X_Max_Given) o.X_Max = pat.x_max + o.Zero_Shift;
    pat.x_min += o.Zero_Shift;
    pat.x_max += o.Zero_Shift;
    Pat::Init_Err_Patterns();
    const std::span<const bool> points(excluded, excluded ? std::size_t(std::max(pat.npts, 0)) : 0);
    switch (o.Out_Format) {
        case 0:
            Pat::Write_Pattern_FreeFormat(file_name, pat, points, o.X_Min, o.X_Max);
            break;
        case 1:
            Pat::Write_Pattern_XYSigma(file_name, pat, points, o.X_Min, o.X_Max);
            break;
        case 2:
            Pat::Write_Pattern_INSTRM5(file_name, pat, points, o.X_Min, o.X_Max);
            break;
        default: break;
    }
    if (Pat::ERR_Patterns) {
        Print_Error(std::string(LTCX_Text::Trimmed(Pat::ERR_Patterns_Mess)));
        Log(st, std::string(LTCX_Text::Trimmed(Pat::ERR_Patterns_Mess)));
        Pause_And_Stop(st, 1);
    }
}

// The calibration of VR3 as integers: efficiency x 1000 of the active
// cells, 0 for the others, the cell row running fastest.
void Write_VR3_Calibration(Numfetch_State& st) {
    const auto& cal = st.Detector_Calibration;
    std::vector<std::int32_t> table(std::size_t(VR3_Rows) * VR3_Tubes, 0);
    for (int c = 1; c <= std::min(VR3_Tubes, cal.Num_Det); ++c)
        for (int k = 1; k <= std::min(VR3_Rows, cal.Num_Points); ++k)
            table[std::size_t((c - 1) * VR3_Rows + k - 1)] = cal.Is_Active(k, c) ? Nint(1000.0 * cal.Effic(k, c)) : 0;
    std::string why;
    if (!Write_Int32_Image("calib_vr3.bin", VR3_Rows, VR3_Tubes, table, why))
        Report_Failed_Step(st, " Error writing the file: calib_vr3.bin " + why);
}

void Integrate_Group(Numfetch_State& st, const std::string& file_name) {
    const auto& o = st.Options;
    if (!Read_Calibration(st, "VR3", false)) return;
    if (st.Calibration_Read) Write_VR3_Calibration(st);
    const std::size_t n = std::size_t(std::max(st.Numors_Read, 0));
    std::optional<float> norm;
    if (o.Norm_Value > 0.01f) norm = o.Norm_Value;
    Integrate_VR3_Frames(st.VR3_Tables, std::span<const Instrm::Powder_Numor>(st.Powder_Numors.data(), n),
                         st.Numors_Read, std::span<const bool>(st.Active_Marks.get(), n),
                         o.Excluded_Detectors, st.Sum_Pattern,
                         {.norm = norm,
                          .percent = o.Cell_Percent,
                          .cal = st.Calibration_Read ? &st.Detector_Calibration : nullptr},
                         st.Out());
    if (Instrm::ERR_InstrmData) {
        Report_Failed_Step(st, Message());
        return;
    }
    Write_Sum(st, file_name);
}

void Single_Crystal_Volume(Numfetch_State& st) {
    const auto& o = st.Options;
    const std::string ins = LTCX_String_Utilities::U_Case(LTCX_Text::Trimmed(o.Instrument));
    st.Out() << " => Now we have to construct I(qh,qk,ql)\n";
    if (st.Numors_Read < 1) return;
    const auto& first = st.SXTAL_Numors[0];
    Instrm::Matrix3 ub{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) ub[i][j] = first.UB[std::size_t(j * 3 + i)];  // the numor's is by columns
    if (o.UB_Read) ub = o.UB;
    const float wave = o.UB_Read && o.Wavelength_Read ? o.UB_Wavelength : first.Wave;
    // The volume is built with the inverse of UB: a numor whose matrix has
    // none (all zero) or whose wavelength is not above 0 gives no volume.
    const std::string numor = " of numor " + LTCX_Format::Fmt_I(first.Numor, 6, 6);
    if (!Invertible_UB(ub))
        return Report_Failed_Step(st, " The UB matrix" + std::string(o.UB_Read ? " of " + o.UB_File : numor) +
                                          " has no inverse: no volume is built");
    if (!(wave > 0.0f && std::isfinite(wave)))
        return Report_Failed_Step(st, " The wavelength" + std::string(o.UB_Read && o.Wavelength_Read ? " of " + o.UB_File : numor) +
                                          " is not above 0: no volume is built");
    Instrm::Update_Current_Instrm_UB(wave, ub);
    if (ins == "VR9") LTCX_Diffractometer_Geometry::Set_Detector_Geometry(760.0f, 2.5f, 1.56f, 640, 256, 3);
    else LTCX_Diffractometer_Geometry::Set_Detector_Geometry(488.0f, 2.0f, 2.0f, 32, 32, 2);
    int status = 0;
    Build_Zhkl_Volume(st, status, st.SXTAL_Numors, st.Numors_Read);
}

}  // namespace

void Add_And_Write_Group(Numfetch_State& st, int g, const std::string& file_name) {
    const auto& o = st.Options;
    const std::string ins = LTCX_String_Utilities::U_Case(LTCX_Text::Trimmed(o.Instrument));
    const std::size_t n = std::size_t(std::max(st.Numors_Read, 0));
    for (std::size_t i = 0; i < n; ++i) st.Active_Marks[i] = st.Group_Index[i] == g;
    st.Calibration_Read = false;
    if (ins == "VR3") return Integrate_Group(st, file_name);
    if (ins == "VR6" || ins == "VR7" || ins == "VR9") return Single_Crystal_Volume(st);
    if (!(ins == "VR2" || ins == "VR0" || ins == "VR1" || ins == "VR5")) {
        LTCX_Messages_Console::Print_Info("Not yet implemented", &st.Out());
        return;
    }
    if (!Read_Calibration(st, ins, ins == "VR2" || ins == "VR0")) return;
    Instrm::Calibration_Detector_Type unit;
    const Instrm::Calibration_Detector_Type* cal = Calibration_For_Sum(st, ins, unit);
    const Sum_Arguments a = Adder_Arguments(o, ins, st.Calibration_Read);
    const std::span<const bool> active(st.Active_Marks.get(), n);
    Instrm::Adding_Numors_DiffPattern(std::span<const Instrm::Powder_Numor>(st.Powder_Numors.data(), n),
                                      st.Numors_Read, active, st.Sum_Pattern, a.Norm, a.Detector,
                                      {cal, a.Angles, a.Permute});
    // A failed sum writes nothing for its group; the run goes on.
    if (Instrm::ERR_InstrmData || st.Sum_Pattern.npts < 1) {
        Report_Failed_Step(st, Instrm::ERR_InstrmData ? Message() : "The sum of the numors for " + file_name + " is empty");
        return;
    }
    const auto excluded = Excluded_Points(st, ins, a, cal);
    Write_Sum(st, file_name, excluded.get());
}

}  // namespace Numfetch
