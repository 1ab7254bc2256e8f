// The single-crystal numor readers: VR6, VR7 and VR8 read whole, VR9 (a
// two-dimensional detector, many frames) one selection of frames at a time.
//
// A VR9 file is scanned once for where each frame starts; the index is kept
// per file, keyed by its path, size and modification time, so a later call
// on the same file moves to any frame with one seek, and a changed file is
// scanned again. No file stays open between calls.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>

#include "instruments/numor_support.hpp"
#include "math/files.hpp"
#include "math/line_ends.hpp"
#include "math/string_utilities.hpp"

namespace LTCX_Vintor_Instrm_Data {

using Detail::Cols;
using Detail::Cut_Trim;
using Detail::Numor_Lines;
using Detail::Report;
using Detail::Six_Digits;

namespace {

namespace fs = std::filesystem;

constexpr std::size_t Max_Indexes = 8;

bool Is_Marker(std::string_view line) { return line.compare(0, 10, "SSSSSSSSSS") == 0; }

std::string Frame_Number(int frame) {
    std::string s = LTCX_Format::Fmt_I(frame, 5);
    LTCX_Text::Adjust_Left(s);
    return std::string(LTCX_Text::Trimmed(s));
}

bool Frame_Values_Error(int frame, int numor) {
    return Report("Problem reading Time, Monitor, Counts, Angles parameters in the Frame: " + Frame_Number(frame) +
                  ", Numor:" + Six_Digits(numor));
}
bool Frame_Counts_Error(int frame) { return Report("Problem reading Counts in the Frame: " + Frame_Number(frame)); }

// Time, monitor, total counts and angles of one frame into column k:
// the time and the angles are kept in thousandths in the file.
void Frame_Values(SXTAL_Numor& num, int k, int c) {
    auto& pf = num.Per_Frame_Values;
    for (int r = 1; r <= c && r <= pf.rows; ++r) {
        const float v = Numor_Lines::Fv(r);
        pf(r, k) = r == 2 || r == 3 ? v : 0.001f * v;
    }
}

void Frame_Counts(SXTAL_Numor& num, int k) {
    for (int j = 1; j <= num.N_Pixels; ++j) num.Counts(j, k) = float(Numor_Lines::Iv(j));
}

// The header of a numor held in memory; false when the reader stops.
bool Read_Header(Numor_Lines& f, SXTAL_Numor& num, std::string_view ins, bool vr9) {
    std::string text;
    f.A(1, text, 80);
    if (Cols(text, 1, 4).find(ins) == std::string::npos)
        return f.Fail_In_Block(vr9 ? std::string("This numor does not match with VR9 Format")
                                   : "This numor does not correspond with " + std::string(ins) + " Format",
                               Block_A, 1);
    f.R(num.Numor);
    if (f.A(1, text, 80) >= 1) {
        num.Instrument = Cut_Trim(Cols(text, 1, 4), 12);
        num.Header = Cut_Trim(Cols(text, 5, 14) + "   " + Cols(text, 15, 32), 32);
    }
    if (f.A(2, text, 80) >= 1) {
        num.Title = Cut_Trim(LTCX_Text::Trimmed(Cols(text, 1, 60)), 32);
        num.Scan_Type = Cut_Trim(Cols(text, 73, 80), 8);
    }
    if (!vr9 && num.Scan_Type.empty()) num.Scan_Type = "q-scan";
    if (f.I(1) >= 1) {
        const bool point_test = ins == "VR7" || ins == "VR8";
        if (point_test && Numor_Lines::Iv(2) != 2)
            return Report("This numor was made using Point detector in the " + std::string(ins) + " Instrument");
        num.Principal_Angle = Numor_Lines::Iv(4);
        num.N_Angles = Numor_Lines::Iv(5);
        num.N_Frames = Numor_Lines::Iv(7);
        num.Calc_Angle_Type = Numor_Lines::Iv(9);
        num.N_Pixels = Numor_Lines::Iv(24);
        for (int i = 0; i < 7; ++i) num.Data_Codes[std::size_t(i)] = Numor_Lines::Iv(25 + i);
    }
    if (f.F(1) >= 1) {
        auto fv = Numor_Lines::Fv;
        for (int i = 0; i < 3; ++i) {
            num.HKL_Min[std::size_t(i)] = fv(1 + i);
            num.HKL_Max[std::size_t(i)] = fv(22 + i);
            num.Delta_HKL[std::size_t(i)] = fv(25 + i);
            num.Scans[std::size_t(i)] = fv(36 + i);
        }
        for (int i = 0; i < 5; ++i) {
            num.Angles[std::size_t(i)] = fv(4 + i);
            num.Conditions[std::size_t(i)] = fv(46 + i);
        }
        // Row by row in the file, by columns in the record.
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) num.UB[std::size_t(3 * (j - 1) + i - 1)] = fv(8 + 3 * (i - 1) + j);
        num.Wave = fv(18);
        num.Aux_Real = fv(30);
        num.Preset = fv(39);
        num.Coupling_Factor = fv(43);
    }
    return true;
}

// Whether the per-frame tables of a header can come from `lines` lines.
bool Tables_Fit(const SXTAL_Numor& num, long long lines_per_frame) {
    return num.N_Pixels >= 0 && num.N_Angles >= 0 && num.N_Pixels <= 10 * lines_per_frame + 10 &&
           num.N_Angles + 3LL <= 5 * lines_per_frame + 5;
}

// VR6, VR7 and VR8: the whole numor in memory.
void Read_Whole(std::string_view file, SXTAL_Numor& num, std::string_view ins) {
    num = SXTAL_Numor{};
    ERR_InstrmData = false;
    Numor_Lines f(file);
    if (!f.Read())
        return void(Report(" Problems trying to read the Numor for " + std::string(ins) + " Instrument in file " +
                           f.File()));
    f.Locate();
    if (!Read_Header(f, num, ins, false)) return;
    if (Instrm_Data.Numor_Header_Only) return f.Finish();
    if (num.N_Pixels < 0 || num.N_Angles < 0 || num.N_Frames < 0 || !f.Table_Fits(num.N_Pixels, num.N_Frames) ||
        !f.Table_Fits(num.N_Angles + 3LL, num.N_Frames))
        return void(Report("Counts problems in Numor format for " + std::string(ins) + " Instrument"));
    num.Counts.Allocate(num.N_Pixels, num.N_Frames);
    num.Per_Frame_Values.Allocate(num.N_Angles + 3, num.N_Frames);
    const bool strict = ins == "VR8";
    bool q_scan = false;
    for (int i = 1; i <= num.N_Frames; ++i) {
        const int c = f.F(i + 1);
        if (strict ? c <= 0 || c != num.N_Angles + 3 : c >= 1 && c <= 3) return void(Frame_Values_Error(i, num.Numor));
        // Values beyond the table's rows are dropped.
        if (c > 0) Frame_Values(num, i, c);
        if (c >= 6) q_scan = true;
        if (f.I(i + 1) != num.N_Pixels) return void(Frame_Counts_Error(i));
        Frame_Counts(num, i);
    }
    if (!strict && q_scan) num.Scan_Type = "q-scan";
    f.Finish();
}

using Frame_Index = Instrm_Data_State::Frame_Index;

// The index of a VR9 file: the header's length, the frames' length and
// where each whole frame starts. Null (with the error set) when the file
// has no header or no frame.
const Frame_Index* Index_Of(const std::string& name, std::uintmax_t size, long long time) {
    auto& all = Instrm_Data.Frame_Indexes;
    for (auto it = all.begin(); it != all.end(); ++it)
        if (it->Path == name) {
            if (it->Size == size && it->Time == time) return &*it;
            all.erase(it);
            break;
        }
    std::ifstream in(name, std::ios::binary);
    if (!in) return Report(" The file " + name + " does not exist."), nullptr;
    Frame_Index x;
    x.Path = name;
    x.Size = size;
    x.Time = time;
    // Frames follow one another by line counts: frame k starts Lines_Per_Frame
    // lines after frame k - 1, whatever its lines hold.
    long long offset = 0, count = 0, header = -1, per_frame = 0;
    x.Offsets = {0};
    std::string line;
    while (LTCX_Lines::Get_Line(in, line)) {
        const long long start = offset;
        offset += (long long)line.size() + 1;
        if (header < 0) {
            if (Is_Marker(line)) header = count, x.Offsets.push_back(start);
        } else if (per_frame == 0) {
            if (Is_Marker(line)) per_frame = count - header, x.Offsets.push_back(start);
        } else if ((count - header) % per_frame == 0) {
            x.Offsets.push_back(start);
        }
        ++count;
    }
    if (header < 0) header = count, per_frame = 1;  // no frame marker at all
    else if (per_frame == 0) per_frame = count - header;
    x.Header_Lines = int(std::min<long long>(header, 1 << 30));
    x.Lines_Per_Frame = int(std::min<long long>(per_frame, 1 << 30));
    if (x.Header_Lines == 0) return Report(" " + name + " has no header."), nullptr;
    if (x.Lines_Per_Frame == 1) return Report(" " + name + " has no frame."), nullptr;
    // Only whole frames count.
    const long long whole = (count - header) / per_frame;
    if ((long long)x.Offsets.size() - 1 > whole) x.Offsets.resize(std::size_t(whole + 1));
    if (all.size() >= Max_Indexes) all.erase(all.begin());
    all.push_back(std::move(x));
    return &all.back();
}

// `count` lines from `offset`, each cut or padded to 80 characters.
void Read_Lines_At(std::ifstream& in, long long offset, int count, std::vector<std::string>& lines) {
    lines.clear();
    in.clear();
    in.seekg(offset);
    std::string s;
    for (int i = 0; i < count && LTCX_Lines::Get_Line(in, s); ++i) {
        if (!s.empty() && s.back() == '\r') s.pop_back();
        s.resize(Numor_Line_Length, ' ');
        lines.push_back(s);
    }
}

}  // namespace

void Read_SXTAL_Numor(std::string_view file, std::string_view instrument_name, SXTAL_Numor& num,
                      std::optional<bool> header_only, std::optional<std::span<const int>> frames,
                      std::ostream* listing) {
    Init_Err_InstrmData();
    if (LTCX_Text::Len_Trim(file) == 0 || LTCX_Text::Len_Trim(instrument_name) == 0) return;
    std::string ins(instrument_name);
    LTCX_Text::Adjust_Left(ins);
    ins = LTCX_String_Utilities::U_Case(ins.substr(0, std::min<std::size_t>(4, ins.size())));
    ins.resize(LTCX_Text::Len_Trim(ins));
    const std::string path(LTCX_Text::Trimmed(file));
    // Folders end at either separator; only the file's own name is tested.
    if (LTCX_Files::To_Path(path).filename().string().find(".Z") != std::string::npos)
        return void(Report(" Numor file is compressed. Please uncompress the numor before to use this routine"));
    const bool header = header_only.value_or(false);
    if (header) Instrm_Data.Numor_Header_Only = true;
    if (ins == "VR6") Read_SXTAL_Numor_VR6(path, num);
    else if (ins == "VR7") Read_SXTAL_Numor_VR7(path, num);
    else if (ins == "VR8") Read_SXTAL_Numor_VR8(path, num);
    else if (ins == "VR9") {
        if (listing) *listing << " Reading ASCII files\n";
        Read_SXTAL_Numor_VR9(path, num, frames);
    } else {
        Report(" Not Implemented for the SXTAL Instrument name: " +
               std::string(LTCX_Text::Trimmed(instrument_name)));
    }
    if (header) Instrm_Data.Numor_Header_Only = false;
}

void Read_SXTAL_Numor_VR6(std::string_view file, SXTAL_Numor& num) { Read_Whole(file, num, "VR6"); }
void Read_SXTAL_Numor_VR7(std::string_view file, SXTAL_Numor& num) { Read_Whole(file, num, "VR7"); }
void Read_SXTAL_Numor_VR8(std::string_view file, SXTAL_Numor& num) { Read_Whole(file, num, "VR8"); }

void Read_SXTAL_Numor_VR9(std::string_view file, SXTAL_Numor& num, std::optional<std::span<const int>> frames) {
    Init_Err_InstrmData();
    const std::string name(LTCX_Text::Trimmed(file));
    std::error_code ec;
    const auto status = fs::status(name, ec);
    if (name.empty() || ec || !fs::is_regular_file(status))
        return void(Report(" The file " + name + " does not exist."));
    const std::uintmax_t size = fs::file_size(name, ec);
    const long long time = (long long)fs::last_write_time(name, ec).time_since_epoch().count();
    const Frame_Index* index = Index_Of(name, size, time);
    if (!index) return;
    std::ifstream in(name, std::ios::binary);
    if (!in) return void(Report(" The file " + name + " does not exist."));
    std::vector<std::string> lines;

    Numor_Lines head(name);
    const bool same = num.Filename == name && num.File_Size == size && num.File_Time == time;
    if (!same) {
        Init_SXTAL_Numor(num);
        num.Header_Lines = index->Header_Lines;
        num.Lines_Per_Frame = index->Lines_Per_Frame;
        Read_Lines_At(in, 0, num.Header_Lines, lines);
        head.Use(std::move(lines));
        head.Locate();
        if (!Read_Header(head, num, "VR9", true)) return;
        // Only a header read whole is taken up again by a later call.
        num.Filename = name;
        num.File_Size = size;
        num.File_Time = time;
    }
    if (Instrm_Data.Numor_Header_Only) return head.Finish();

    const int held = int(index->Offsets.size()) - 1;  // whole frames in the file
    auto& sel = num.Selected_Frames;
    sel.clear();
    if (frames) {
        for (int f : *frames)
            if (f >= 1 && f <= num.N_Frames && int(sel.size()) < num.N_Frames) sel.push_back(f);
        if (sel.empty()) return void(Report(" Invalid frames selection."));
    } else {
        // A damaged frame count asks for no more frames than the file holds.
        if (num.N_Frames > held)
            return void(Report("Problem reading the Frame: " + Frame_Number(held + 1) +
                               " beyond the end of the file, Numor:" + Six_Digits(num.Numor)));
        for (int f = 1; f <= num.N_Frames; ++f) sel.push_back(f);
    }
    if (!Tables_Fit(num, num.Lines_Per_Frame))
        return void(Report("Counts problems in Numor format for VR9 Instrument"));
    const int m = int(sel.size());
    num.Counts.Allocate(num.N_Pixels, m);
    num.Per_Frame_Values.Allocate(num.N_Angles + 3, m);
    for (int k = 1; k <= m; ++k) {
        const int f = sel[std::size_t(k - 1)];
        if (f > held)
            return void(Report("Problem reading the Frame: " + Frame_Number(f) + " beyond the end of the file, Numor:" +
                               Six_Digits(num.Numor)));
        Read_Lines_At(in, index->Offsets[std::size_t(f)], num.Lines_Per_Frame, lines);
        Numor_Lines frame(name);
        frame.Use(std::move(lines));
        frame.Locate();
        const int c = frame.F(1);
        if (c <= 0 || c != num.N_Angles + 3) return void(Frame_Values_Error(f, num.Numor));
        Frame_Values(num, k, c);
        if (frame.I(1) != num.N_Pixels) return void(Frame_Counts_Error(f));
        Frame_Counts(num, k);
        lines = {};
    }
    if (!same) head.Finish();
}

}  // namespace LTCX_Vintor_Instrm_Data
