// Every named value of a VR0 numor, and the numor listings.
#include <iostream>

#include "instruments/numor_support.hpp"

namespace LTCX_Vintor_Instrm_Data {

using Detail::Cols;
using Detail::Cut_Trim;
using Detail::Numor_Lines;
using Detail::Report;
using Detail::Six_Digits;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_G;
using LTCX_Format::Fmt_I;

// Nothing is returned: info is reset first, and a failure is reported through the module's error
// state, so a caller has to test that afterwards. When the file can't be read or its block counts
// differ, info keeps its default values. The blocks are then read one at a time, each through
// shared buffers in Instrm_Data, and copied into info before the next.
void Read_Numor_Info_VR0(std::string_view file, Numor_Info& info) {
    info = Numor_Info{};
    ERR_InstrmData = false;
    Numor_Lines f(file);
    if (!f.Read())
        return void(Report(" Problems trying to read the numor for VR0 Instrument in file " + f.File()));
    // The counts stand in the order of Marker_Letters: one R, two A, one S, six F, no I, one J and
    // no V. The match is exact, so a numor with one block more is refused too, and the fixed block
    // numbers used below are known to exist.
    if (Instrm_Data.Block_Counts != std::array<int, 7>{1, 2, 1, 6, 0, 1, 0})
        return void(f.Fail_Blocks("VR0", {{1, 2, 1, 6, 0, 1, 0}}));
    f.Locate();
    f.R(info.Numor);
    std::string text;
    if (f.A(1, text, 1024) >= 1) {
        // Columns count from 1 and both ends belong to the field: 4 columns of instrument, 10 of
        // experiment name, 18 of date.
        info.Instrument = Cut_Trim(Cols(text, 1, 4), 4);
        info.Exp_Name = Cut_Trim(Cols(text, 5, 14), 10);
        info.Date = Cut_Trim(Cols(text, 15, 32), 20);
    }
    const int nc = f.A(2, text, 1024);
    if (nc >= 1) {
        auto& si = info.Sample_Info;
        // A text of up to 80 characters is taken whole as the title. It also becomes the value of
        // "Name", while the other three names keep empty values.
        if (nc <= 80) {
            si.N = 4;
            si.Names = {"Name", "Local Contact", "Experimentalist", "Proposal Number"};
            si.Values.assign(4, std::string());
            info.Title = Cut_Trim(text, 80);
            si.Values[0] = info.Title;
        } else {
            // One entry per item closed by a TAB: "name:value".
            std::string work = text;
            std::size_t t;
            // Only a TAB closes an item, so whatever follows the last TAB is not stored.
            while ((t = work.find('\t')) != std::string::npos) {
                // The item is cut to 80 characters, but the erase below still removes its full
                // length and the TAB, so the next item starts at the right place.
                const std::string item = work.substr(0, std::min<std::size_t>(t, 80));
                work.erase(0, t + 1);
                // The first colon divides name from value: "Start:12:30" gives "Start" and
                // "12:30". An item without a colon gets an empty name, which keeps Names and
                // Values the same length.
                const std::size_t c = item.find(':');
                if (c == std::string::npos) {
                    si.Names.emplace_back();
                    si.Values.push_back(Cut_Trim(item, 80));
                } else {
                    si.Names.push_back(item.substr(0, std::min<std::size_t>(c, 40)));
                    si.Values.push_back(Cut_Trim(item.substr(c + 1), 80));
                }
            }
            si.N = int(si.Names.size());
        }
    }
    // The order here is the order of the F blocks in the numor; exchanging two entries would file
    // values under the wrong heading.
    Real_List* lists[6] = {&info.Optics,          &info.Mono_Motors, &info.Diff_Motors,
                           &info.Detector_Params, &info.Acq_Params,  &info.Sample_Status};
    for (int j = 1; j <= 6; ++j) {
        // Each F block read replaces Block_Real and Block_Text, so both must be copied out before
        // the next turn of the loop.
        const int n = f.F(j);
        if (n < 1) continue;
        Real_List& l = *lists[j - 1];
        l.N = n;
        l.Names.assign(std::size_t(n), std::string());
        l.Values.assign(Instrm_Data.Block_Real.begin(), Instrm_Data.Block_Real.end());
        const auto& tl = Instrm_Data.Block_Text;
        // The first text line is passed over; names start with the second, at index 1.
        for (std::size_t m = 1; m < tl.size(); ++m)
            for (int q = 0; q < 5; ++q) {
                // Names lie five to a line in fields of 16 columns, in the order of the values.
                // For m = 2 and q = 3, k is 8: columns 49 to 64 of the third text line name the
                // ninth value.
                const std::size_t k = (m - 1) * 5 + std::size_t(q);
                // Fields past the last value are ignored, and a value without a field keeps an
                // empty name.
                if (k < std::size_t(n)) l.Names[k] = Cut_Trim(Cols(tl[m], 16 * q + 1, 16 * q + 16), 40);
            }
    }
    const int nj = f.J(1);
    if (nj >= 1) {
        // N is the number of integers in the J block, not their sum; a single name serves the
        // whole list.
        info.Counts_Info.N = nj;
        info.Counts_Info.Names = {" N. of Counts"};
        info.Counts_Info.Values = Instrm_Data.Block_Int;
    }
    f.Finish();
}

void Write_Powder_Numor_Info(const Powder_Numor& num, std::ostream* out) {
    std::ostream& o = out ? *out : std::cout;
    const std::string rule = " " + std::string(75, '-');
    o << rule << '\n'
      << " ---  Header Information about the NUMOR: " << Fmt_I(num.Numor, 6) << " of instrument " << num.Instrument
      << '\n'
      << rule << '\n'
      << " \n";
    o << "         HEADER: " << num.Header << '\n';
    o << "          TITLE: " << num.Title << '\n';
    o << "      INTRUMENT: " << num.Instrument << '\n';
    o << "      SCAN_TYPE: " << num.Scan_Type << '\n';
    o << "     SCAN_START: " << Fmt_F(num.Scans[0], 14, 3) << '\n';
    o << "     SCAN_STEP : " << Fmt_F(num.Scans[1], 14, 3) << '\n';
    o << "      MONITOR: " << Fmt_F(num.Monitor, 14, 3) << '\n';
    o << "    TIME(seg): " << Fmt_F(num.Time, 14, 3) << '\n';
    o << "    Temp-SETPNT: " << Fmt_F(num.Conditions[0], 14, 3) << " Kelvin\n";
    o << "    Temp-REGUL.: " << Fmt_F(num.Conditions[1], 14, 3) << " Kelvin\n";
    o << "    Temp-SAMPLE: " << Fmt_F(num.Conditions[2], 14, 3) << " Kelvin\n";
    o << " Magnetic Field: " << Fmt_F(num.Conditions[4], 14, 3) << '\n';
    o << " \n";
}

// The heading and sample part are written for any instrument, the rest only for VR0 and VR2. A
// null stream means standard output.
void Write_Numor_Info(const Numor_Info& info, std::ostream* out) {
    std::ostream& o = out ? *out : std::cout;
    o << "#### Numor Information ####\n";
    o << "Numor: " << Six_Digits(info.Numor) << '\n';
    std::string line = "Instrument: " + info.Instrument;
    // Padding to 49 characters puts "Date:" in column 50; a longer line is kept whole, since the
    // size never shrinks.
    line.resize(std::max<std::size_t>(line.size(), 49), ' ');
    o << line << "Date: " << info.Date << '\n';
    o << "Experimental Name: " << info.Exp_Name << '\n' << " \n";
    o << "#---- Sample Information ----#\n";
    for (int i = 0; i < info.Sample_Info.N && i < int(info.Sample_Info.Names.size()); ++i)
        o << LTCX_Text::Trimmed(info.Sample_Info.Names[std::size_t(i)]) << ": "
          << LTCX_Text::Trimmed(info.Sample_Info.Values[std::size_t(i)]) << '\n';
    o << " \n";
    // The loop stops at the shortest of N, Names and Values. An entry with a blank name is left
    // out together with its value.
    auto reals = [&](const char* heading, const Real_List& l, int d) {
        o << heading << '\n';
        for (int i = 0; i < l.N && i < int(l.Names.size()) && i < int(l.Values.size()); ++i)
            if (LTCX_Text::Len_Trim(l.Names[std::size_t(i)]) > 0)
                o << LTCX_Text::Trimmed(l.Names[std::size_t(i)]) << ": " << Fmt_G(l.Values[std::size_t(i)], 15, d)
                  << '\n';
        o << " \n";
    };
    // A counts entry the list lacks is written with an empty name and 0.
    auto count_entry = [&](int i, std::string& name, int& value) {
        const auto& c = info.Counts_Info;
        name = i < int(c.Names.size()) ? std::string(LTCX_Text::Trimmed(c.Names[std::size_t(i)])) : std::string();
        value = i < int(c.Values.size()) ? c.Values[std::size_t(i)] : 0;
    };
    const std::string ins(LTCX_Text::Trimmed(info.Instrument));
    if (ins == "VR0") {
        reals("#---- Diffractometer Optics and Reactor Parameters ----#", info.Optics, 8);
        reals("#---- Monochromator Motor Parameters ----#", info.Mono_Motors, 8);
        reals("#---- Diffractometer Motor Parameters ----#", info.Diff_Motors, 8);
        reals("#---- Detector and DAS Parameters ----#", info.Detector_Params, 8);
        reals("#---- Data Acquisition Parameters ----#", info.Acq_Params, 8);
        reals("#---- Sample Status ----#", info.Sample_Status, 8);
        std::string name;
        int value = 0;
        count_entry(0, name, value);
        // The number written is the length of the counts list, not a count from it.
        o << "#---- Counts Information ----#\n" << name << ": " << Fmt_I(info.Counts_Info.N, 8) << '\n' << " \n";
    } else if (ins == "VR2") {
        o << "#---- Data Acquisition Flags ----#\n";
        const auto& fl = info.Acq_Flags;
        for (int i = 0; i < fl.N && i < int(fl.Names.size()) && i < int(fl.Values.size()); ++i)
            if (LTCX_Text::Len_Trim(fl.Names[std::size_t(i)]) > 0)
                o << LTCX_Text::Trimmed(fl.Names[std::size_t(i)]) << ": " << Fmt_I(fl.Values[std::size_t(i)], 6) << '\n';
        o << " \n";
        reals("#---- Data Acquisition Parameters ----#", info.Acq_Params, 4);
        o << "#---- Counts Information ----#\n";
        // Three lines are written even when the list is shorter; count_entry fills the gaps.
        for (int i = 0; i < 3; ++i) {
            std::string name;
            int value = 0;
            count_entry(i, name, value);
            o << name << ": " << Fmt_G(float(value), 15, 4) << '\n';
        }
        o << " \n";
    }
}

}  // namespace LTCX_Vintor_Instrm_Data
