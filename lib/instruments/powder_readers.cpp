// The powder numor readers: the dispatcher and the five instruments.
#include <algorithm>
#include <filesystem>

#include "instruments/numor_support.hpp"
#include "math/files.hpp"
#include "math/string_utilities.hpp"

namespace LTCX_Vintor_Instrm_Data {

using Detail::Cols;
using Detail::Cut_Trim;
using Detail::Numor_Lines;
using Detail::Report;
using Detail::Six_Digits;

namespace {

bool Contains(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

// Instrument and header from the first A block's text.
void Instrument_And_Header(Powder_Numor& num, const std::string& text, bool upper) {
    const std::string ins = Cols(text, 1, 4);
    num.Instrument = std::string(LTCX_Text::Trimmed(upper ? LTCX_String_Utilities::U_Case(ins) : ins));
    num.Header = Cut_Trim(Cols(text, 5, 14) + "   " + Cols(text, 15, 32), 32);
}

// The opening of every reader: the record cleared, the lines read and their
// blocks counted; false when the file has no lines.
bool Open_Numor(Numor_Lines& f, Powder_Numor& num, std::string_view instrument, bool lower_numor = false) {
    num = Powder_Numor{};
    ERR_InstrmData = false;
    if (f.Read()) return true;
    Report(std::string(" Problems trying to read the ") + (lower_numor ? "numor" : "Numor") + " for " +
           std::string(instrument) + " Instrument in file " + f.File());
    return false;
}

bool Signature(const std::array<int, 7>& want) { return Instrm_Data.Block_Counts == want; }

}  // namespace

void Read_Powder_Numor(std::string_view file, std::string_view instrument_name, Powder_Numor& num,
                       std::optional<bool> header_only) {
    num = Powder_Numor{};
    Init_Err_InstrmData();
    if (LTCX_Text::Len_Trim(file) == 0 || LTCX_Text::Len_Trim(instrument_name) == 0) return;
    std::string ins(instrument_name);
    LTCX_Text::Adjust_Left(ins);
    ins = LTCX_String_Utilities::U_Case(ins);
    ins = std::string(LTCX_Text::Trimmed(ins.substr(0, std::min<std::size_t>(4, ins.size()))));
    // Folders end at either separator; only the file's own name is tested.
    const std::string path(LTCX_Text::Trimmed(file));
    const std::string name = LTCX_Files::To_Path(path).filename().string();
    if (Contains(name, ".Z")) {
        Report(" Numor file is compressed. Please uncompress the numor before to use this routine");
        return;
    }
    const bool header = header_only.value_or(false);
    if (header) Instrm_Data.Numor_Header_Only = true;
    if (ins == "VR1") Read_Powder_Numor_VR1(path, num);
    else if (ins == "VR2") Read_Powder_Numor_VR2(path, num);
    else if (ins == "VR3") Read_Powder_Numor_VR3(path, num);
    else if (ins == "VR5") Read_Powder_Numor_VR5(path, num);
    else if (ins == "VR0") Read_Powder_Numor_VR0(path, num);
    else
        Report(" Not Implemented for the Powder Instrument name: " + std::string(LTCX_Text::Trimmed(instrument_name)));
    if (header) Instrm_Data.Numor_Header_Only = false;
}

void Read_Powder_Numor_VR1(std::string_view file, Powder_Numor& num) {
    Numor_Lines f(file);
    if (!Open_Numor(f, num, "VR1")) return;
    if (!Signature({1, 2, 1, 1, 2, 0, 0})) return void(f.Fail_Blocks("VR1", {{1, 2, 1, 1, 2, 0, 0}}));
    f.Locate();
    f.R(num.Numor);
    std::string text;
    if (f.A(1, text, 80) >= 1) Instrument_And_Header(num, text, false);
    if (!Contains(LTCX_String_Utilities::U_Case(num.Instrument), "VR1"))
        return void(f.Fail_In_Block("This numor does not correspond with VR1 Format", Block_A, 1));
    if (f.A(2, text, 80) >= 1) num.Title = Cut_Trim(text, 32);
    if (f.I(1) >= 1) {
        num.Principal_Angle = f.Iv(4);
        num.N_Angles = f.Iv(5);
        num.N_Frames = f.Iv(7);
        num.N_Pixels = f.Iv(24);
    }
    if (f.F(1) >= 1) {
        num.Wave = f.Fv(18);
        for (int i = 0; i < 5; ++i) num.Conditions[std::size_t(i)] = f.Fv(46 + i);
        num.Scan_Type = "2theta";
    }
    if (Instrm_Data.Numor_Header_Only) return f.Finish();
    const long long rows = num.N_Angles + 2LL;
    if (num.N_Angles < 0 || !f.Table_Fits(num.N_Pixels, num.N_Frames) || !f.Table_Fits(rows, num.N_Frames))
        return void(f.Fail("Counts problems in Numor format for VR1 Instrument"));
    num.Counts.Allocate(num.N_Pixels, num.N_Frames);
    num.Per_Frame_Values.Allocate(int(rows), num.N_Frames);
    const int n = f.I(2);
    if (n < 1) return f.Finish();
    // A frame is the monitor, the time, the angles and the counts.
    const long long per_frame = 2LL + num.N_Angles + num.N_Pixels;
    if (n != per_frame * num.N_Frames) return void(f.Fail("Counts problems in Numor format for VR1 Instrument"));
    double time = 0, monitor = 0;
    for (int k = 1; k <= num.N_Frames; ++k) {
        const int base = int(per_frame * (k - 1));
        num.Per_Frame_Values(1, k) = 0.001f * float(f.Iv(base + 2));
        num.Per_Frame_Values(2, k) = float(f.Iv(base + 1));
        for (int a = 1; a <= num.N_Angles; ++a) num.Per_Frame_Values(2 + a, k) = 0.001f * float(f.Iv(base + 2 + a));
        for (int j = 1; j <= num.N_Pixels; ++j)
            num.Counts(j, k) = float(f.Iv(base + 2 + num.N_Angles + j));
        time += num.Per_Frame_Values(1, k);
        monitor += num.Per_Frame_Values(2, k);
    }
    num.Time = float(time);
    num.Monitor = num.N_Frames > 0 ? float(monitor / num.N_Frames) : 0.0f;
    f.Finish();
}

void Read_Powder_Numor_VR2(std::string_view file, Powder_Numor& num) {
    Numor_Lines f(file);
    if (!Open_Numor(f, num, "VR2")) return;
    int layout = 0;
    if (Signature({1, 2, 1, 2, 2, 0, 0})) layout = 1;
    else if (Signature({1, 2, 1, 1, 2, 0, 0})) layout = 2;
    else if (Signature({1, 2, 1, 2, 1, 0, 0})) layout = 3;
    else return void(f.Fail_Blocks("VR2", {{1, 2, 1, 2, 2, 0, 0}, {1, 2, 1, 1, 2, 0, 0}, {1, 2, 1, 2, 1, 0, 0}}));
    f.Locate();
    Init_Powder_Numor(num);
    num.Scan_Type = "2theta";
    num.N_Frames = 1;
    f.R(num.Numor);
    // The detector's step was halved from this numor on.
    num.Scans[1] = num.Numor < 102577 ? 0.2f : 0.1f;
    std::string text;
    if (f.A(1, text, 80) >= 1) Instrument_And_Header(num, text, false);
    if (f.A(2, text, 80) >= 1) num.Title = Cut_Trim(text, 32);
    if (f.I(1) >= 1) {
        if (layout == 1) {
            num.Principal_Angle = f.Iv(4);
            num.N_Angles = f.Iv(5);
            num.Calc_Angle_Type = f.Iv(9);
            num.N_Pixels = f.Iv(24);
            for (int i = 0; i < 7; ++i) num.Data_Codes[std::size_t(i)] = f.Iv(25 + i);
        } else {
            num.Data_Codes[0] = f.Iv(8);
        }
    }
    if (f.F(1) >= 1) {
        num.Wave = f.Fv(18);
        if (layout == 1)
            for (int i = 0; i < 5; ++i) num.Conditions[std::size_t(i)] = f.Fv(46 + i);
        else if (layout == 2)
            for (int i = 0; i < 3; ++i) num.Conditions[std::size_t(i)] = f.Fv(46 + i);
        else
            for (int i = 0; i < 3; ++i) num.Conditions[std::size_t(i)] = f.Fv(15 + i);
        if (layout == 1) num.Scans[0] = f.Fv(7);
        if (layout == 3) {
            num.Scans[0] = f.Fv(3);
            num.Monitor = f.Fv(1);
            num.Time = f.Fv(2);
        }
    }
    if (layout == 1) {
        // The counts of cells and angles are values 24 and 5 of I#1.
        if (!f.Table_Fits(num.N_Pixels, 1))
            return void(f.Fail_At_Value("Problem reading Counts in Numor:" + Six_Digits(num.Numor), Block_I, 1, 24));
        if (num.N_Angles < 0 || !f.Table_Fits(num.N_Angles + 4LL, 1))
            return void(f.Fail_At_Value("Problem reading Counts in Numor:" + Six_Digits(num.Numor), Block_I, 1, 5));
        num.Counts.Allocate(num.N_Pixels, 1);
        num.Per_Frame_Values.Allocate(num.N_Angles + 4, 1);
        num.Monitor = num.Time = 0;
        const int n = f.F(2);
        if (n < 1)
            return void(f.Fail("Problem reading Time, Monitor, Counts, Angles parameters in Numor:" +
                               Six_Digits(num.Numor)));
        auto& pf = num.Per_Frame_Values;
        pf(1, 1) = 0.001f * f.Fv(1);
        pf(2, 1) = f.Fv(2);
        pf(3, 1) = f.Fv(3);
        for (int j = 1; j <= n - 3 && 3 + j <= pf.rows; ++j) pf(3 + j, 1) = 0.001f * f.Fv(3 + j);
        num.Time = pf(1, 1);
        num.Monitor = pf(2, 1);
        if (Instrm_Data.Numor_Header_Only) return f.Finish();
        if (f.I(2) != num.N_Pixels)
            return void(f.Fail_At_Value("Problem reading Counts in Numor:" + Six_Digits(num.Numor), Block_I, 1, 24));
        for (int j = 1; j <= num.N_Pixels; ++j) num.Counts(j, 1) = float(f.Iv(j));
    } else if (layout == 2) {
        num.Counts.Release();
        const int n = f.I(2);
        if (n >= 1) {
            num.N_Pixels = std::max(n - 3, 0);
            num.Monitor = float(f.Iv(1));
            num.Time = 0.001f * float(f.Iv(2));
            num.Scans[0] = 0.001f * float(f.Iv(3));
        }
        if (Instrm_Data.Numor_Header_Only) return f.Finish();
        if (num.N_Pixels < 1) return void(f.Fail("Problem reading Counts in Numor:" + Six_Digits(num.Numor)));
        num.Counts.Allocate(num.N_Pixels, 1);
        for (int j = 1; j <= num.N_Pixels; ++j) num.Counts(j, 1) = float(f.Iv(3 + j));
    } else {
        num.Counts.Release();
        const int n = f.F(2);
        if (n >= 1) num.N_Pixels = n;
        if (Instrm_Data.Numor_Header_Only) return f.Finish();
        if (num.N_Pixels < 1) return void(f.Fail("Problem reading Counts in Numor:" + Six_Digits(num.Numor)));
        num.Counts.Allocate(num.N_Pixels, 1);
        for (int j = 1; j <= num.N_Pixels; ++j) num.Counts(j, 1) = f.Fv(j);
    }
    f.Finish();
}

void Read_Powder_Numor_VR3(std::string_view file, Powder_Numor& num) {
    Numor_Lines f(file);
    if (!Open_Numor(f, num, "VR3")) return;
    f.Locate();
    std::string text;
    f.A(1, text, 80);
    if (!Contains(LTCX_String_Utilities::U_Case(Cols(text, 1, 4)), "VR3"))
        return void(f.Fail_In_Block("This numor does not correspond to VR3 Format", Block_A, 1));
    f.R(num.Numor);
    if (f.A(1, text, 80) >= 1) Instrument_And_Header(num, text, false);
    if (f.A(2, text, 80) >= 1) {
        num.Title = Cut_Trim(text, 32);
        num.Scan_Type = std::string(LTCX_Text::Trimmed(Cols(text, 73, 80)));
    }
    if (f.I(1) >= 1) {
        num.Principal_Angle = f.Iv(4);
        num.N_Angles = f.Iv(5);
        num.N_Frames = f.Iv(7);
        num.Calc_Angle_Type = f.Iv(9);
        num.N_Pixels = f.Iv(24);
        for (int i = 0; i < 7; ++i) num.Data_Codes[std::size_t(i)] = f.Iv(25 + i);
    }
    if (f.F(1) >= 1) {
        num.Wave = f.Fv(18);
        for (int i = 0; i < 5; ++i) num.Conditions[std::size_t(i)] = f.Fv(46 + i);
        for (int i = 0; i < 3; ++i) num.Scans[std::size_t(i)] = f.Fv(36 + i);
    }
    const long long rows = num.N_Angles + 3LL;
    if (num.N_Angles < 0 || !f.Table_Fits(num.N_Pixels, num.N_Frames) || !f.Table_Fits(rows, num.N_Frames))
        return void(f.Fail("Problem reading Counts in Frame: 1"));
    num.Counts.Allocate(num.N_Pixels, num.N_Frames);
    num.Per_Frame_Values.Allocate(int(rows), num.N_Frames);
    num.Time = 0;
    // No frame, no monitor: 0 rather than a division by zero.
    if (num.N_Frames < 1) return void(f.Fail("Problem reading Counts in Frame: 1"));
    num.Monitor = 0;
    double time = 0, monitor = 0;
    for (int k = 1; k <= num.N_Frames; ++k) {
        const std::string where = std::to_string(k);
        const int n = f.F(k + 1);
        if (n < 1 || n != rows)
            return void(f.Fail("Problem reading Time, Monitor, Counts, Angles parameters in Frame: " + where +
                               " Numor:" + Six_Digits(num.Numor)));
        auto& pf = num.Per_Frame_Values;
        pf(1, k) = 0.001f * f.Fv(1);
        pf(2, k) = f.Fv(2);
        pf(3, k) = f.Fv(3);
        for (int j = 1; j <= num.N_Angles; ++j) pf(3 + j, k) = 0.001f * f.Fv(3 + j);
        time += pf(1, k);
        monitor += pf(2, k);
        num.Time = float(time);
        num.Monitor = float(monitor);
        if (Instrm_Data.Numor_Header_Only) return f.Finish();
        if (f.I(k + 1) != num.N_Pixels) return void(f.Fail("Problem reading Counts in Frame: " + where));
        for (int j = 1; j <= num.N_Pixels; ++j) num.Counts(j, k) = float(f.Iv(j));
    }
    num.Monitor = float(monitor / num.N_Frames);
    f.Finish();
}

void Read_Powder_Numor_VR5(std::string_view file, Powder_Numor& num) {
    Numor_Lines f(file);
    if (!Open_Numor(f, num, "VR5")) return;
    f.Locate();
    std::string text;
    f.A(1, text, 80);
    if (!Contains(LTCX_String_Utilities::U_Case(Cols(text, 1, 4)), "VR5"))
        return void(f.Fail_In_Block("This numor does not correspond with VR5 Format", Block_A, 1));
    num.N_Frames = 9;
    num.N_Pixels = 64;
    num.Counts.Allocate(64, 9);
    // Twelve values per column: time, monitor, the first bank's angle and
    // nine further values of the first F block.
    num.Per_Frame_Values.Allocate(12, num.N_Frames);
    f.R(num.Numor);
    if (f.A(1, text, 80) >= 1) Instrument_And_Header(num, text, true);
    if (f.A(2, text, 80) >= 1) {
        const std::size_t i = text.find("Title");
        if (i != std::string::npos) {
            const std::size_t j = text.find("Subtitle");
            std::string piece;
            if (j != std::string::npos && j > i + 5) piece = text.substr(i + 5, j - i - 5);
            LTCX_Text::Adjust_Left(piece);
            const std::size_t k = piece.find(':');
            if (k != std::string::npos) num.Title = Cut_Trim(std::string(LTCX_Text::Trimmed(piece.substr(k + 1))), 32);
        }
        num.Scan_Type = "2Theta";
    }
    if (f.F(1) >= 1) {
        num.Monitor = f.Fv(1);
        num.Time = f.Fv(2);
        num.Wave = f.Fv(5);
        num.Scans[0] = f.Fv(12);
        auto& pf = num.Per_Frame_Values;
        pf(1, 1) = f.Fv(2);
        pf(2, 1) = f.Fv(1);
        pf(3, 1) = f.Fv(11);
        for (int r = 0; r < 9; ++r) pf(4 + r, 1) = f.Fv(31 + r);
    }
    if (f.F(2) >= 1) {
        num.Conditions[2] = f.Fv(1);
        num.Conditions[1] = f.Fv(2);
        num.Conditions[0] = f.Fv(3);
    }
    if (Instrm_Data.Numor_Header_Only) return f.Finish();
    for (int d = 1; d <= num.N_Frames; ++d) {
        if (f.I(d) != num.N_Pixels)
            return void(f.Fail("Problem reading Counts for Detector " + std::to_string(d) + " for VR5 Instrument"));
        for (int p = 1; p <= 64; ++p) num.Counts(p, d) = float(f.Iv(p));
    }
    f.Finish();
}

void Read_Powder_Numor_VR0(std::string_view file, Powder_Numor& num) {
    Numor_Lines f(file);
    if (!Open_Numor(f, num, "VR0", true)) return;
    if (!Signature({1, 2, 1, 6, 0, 1, 0})) return void(f.Fail_Blocks("VR0", {{1, 2, 1, 6, 0, 1, 0}}));
    f.Locate();
    Init_Powder_Numor(num);
    num.Scan_Type = "2theta";
    num.N_Frames = 1;
    f.R(num.Numor);
    std::string text;
    if (f.A(1, text, 1024) >= 1) Instrument_And_Header(num, text, false);
    if (f.A(2, text, 1024) >= 1) {
        std::string title;
        const std::size_t i = text.find("Title :");
        if (i != std::string::npos) {
            const std::size_t j = text.find("Local");
            // columns i+7 .. j-2 (from 1) are [i+7, j-1) from 0
            if (j != std::string::npos && j >= i + 8) title = text.substr(i + 7, j - 1 - (i + 7));
            title = Cut_Trim(title, 32);
        }
        const std::size_t k = text.find("SAMPLE             :");
        if (k != std::string::npos) {
            const std::size_t l = text.find("Experimentalist");
            std::string sample;
            if (l != std::string::npos && l >= k + 21) sample = text.substr(k + 20, l - 1 - (k + 20));
            title = std::string(LTCX_Text::Trimmed(sample)) + "--" + std::string(LTCX_Text::Trimmed(title));
        }
        num.Title = Cut_Trim(title, 32);
    }
    if (f.F(1) >= 1) num.Wave = f.Fv(4);
    if (f.F(5) >= 1) {
        num.Monitor = f.Fv(51);
        num.Time = f.Fv(52);
    }
    if (f.F(6) >= 1) {
        num.Conditions[0] = f.Fv(2);
        num.Conditions[1] = f.Fv(3);
        num.Conditions[2] = f.Fv(4);
        num.Scans[0] = f.Fv(5);
    }
    if (Instrm_Data.Numor_Header_Only) return f.Finish();
    num.N_Pixels = f.J(1);
    // The detector spans 160 degrees; no counts, no step.
    if (num.N_Pixels < 1) return void(f.Fail("Problem reading Counts in Numor:" + Six_Digits(num.Numor)));
    num.Scans[1] = 160.0f / float(num.N_Pixels);
    num.Counts.Allocate(num.N_Pixels, 1);
    for (int p = 1; p <= num.N_Pixels; ++p) num.Counts(p, 1) = float(f.Iv(p));
    f.Finish();
}

}  // namespace LTCX_Vintor_Instrm_Data
