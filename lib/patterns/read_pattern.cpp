// Read_Pattern: one entry that opens a pattern file, reads it with the
// reader its mode names and completes the header texts the format implies.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "math/files.hpp"
#include "math/string_utilities.hpp"
#include "patterns/pattern_support.hpp"

namespace LTCX_Diffraction_Patterns {

using namespace Detail;

namespace {

constexpr std::string_view Intensity_Legend = "Intensity (arb. units)";

// One format's header texts, applied after its reader has run. A null or -1 leaves what the reader
// stored.
struct Header_Fields {
    const char* kind;  // null: the reader's value is kept
    const char* scattering_variable;
    const char* x_legend;
    const char* y_legend;
    const char* code;
    int constant_step;  // -1: kept
};

// The row shared by the angle-scanning formats; they differ in kind, code and whether the step is
// declared constant.
constexpr Header_Fields Two_Theta(const char* kind, const char* code, int constant_step = 1) {
    return {kind, "2theta", "2theta(degrees)", "Intensity (arb. units)", code, constant_step};
}

// The instrument text joins the format code and the mode as the caller spelt it: "  3  - " and
// "vr2" give "  3  - vr2". The cut at 20 leaves 13 characters of mode after a code of seven.
void Set_Fields(Diffraction_Pattern& pat, const Header_Fields& f, std::string_view caller_mode) {
    if (f.kind) pat.kind = f.kind;
    if (f.scattering_variable) pat.scattering_variable = f.scattering_variable;
    if (f.x_legend) pat.x_legend = f.x_legend;
    if (f.y_legend) pat.y_legend = f.y_legend;
    if (f.code) pat.instrument = Cut(std::string(f.code) + std::string(caller_mode), 20);
    if (f.constant_step >= 0) pat.constant_step = f.constant_step == 1;
}

// The zero returned for a record without usable points falls below the 180 limit of the callers,
// which then choose 2theta.
float Last_X(const Diffraction_Pattern& pat) {
    return pat.npts > 0 && std::size_t(pat.npts) <= pat.x.size() ? pat.x[pat.npts - 1] : 0.0f;
}

bool Is_One_Of(std::string_view key, std::initializer_list<std::string_view> words) {
    for (std::string_view w : words)
        if (key == w) return true;
    return false;
}

}  // namespace

// The file is loaded whole, the mode picks a reader, and the header fields of that format are set
// over what the reader left. Nothing is returned: failure shows in the error state alone. When the
// file cannot be loaded, pat is unchanged.
void Read_Pattern(std::string_view filename, Diffraction_Pattern& pat, std::optional<std::string_view> mode,
                  std::string* header, bool sqrt_sigma) {
    Init_Err_Patterns();
    const std::string name(LTCX_Text::Trimmed(filename));
    std::string text;
    if (!Load_File(name, text)) return;
    std::istringstream in(std::move(text));

    // Has to come before the dispatch: the extension, and the .gr test of XYSIGMA, are taken from
    // pat.file_name.
    Split_File_Name(name, pat.file_name, pat.file_path);
    // The extension comes from the file name, never from a folder.
    std::string extension;
    // The dot is kept and counts among the six characters, just enough for ".XRDML". The last dot
    // decides, so "a.b.csv" gives ".CSV".
    if (const std::size_t dot = pat.file_name.rfind('.'); dot != std::string::npos)
        extension = Cut(LTCX_String_Utilities::U_Case(std::string_view(pat.file_name).substr(dot)), 6);

    const std::string_view caller_mode = mode ? LTCX_Text::Trimmed(*mode) : std::string_view{};
    // Twelve characters hold the longest mode name, TIMEVARIABLE. DEFAULT matches no branch and,
    // like any unknown mode, ends in the free-format reader.
    std::string key = mode ? Cut(LTCX_String_Utilities::U_Case(*mode), 12) : std::string("DEFAULT");
    std::string tof = "TOF ";
    if (Starts(key, "GSASTOF")) {
        // A character after GSASTOF is carried into the text for the reader, so "GSASTOF2" gives
        // "TOF2"; without one the fourth character stays blank. The key is then reduced so that
        // the comparison below matches.
        if (key.size() > 7) tof = "TOF" + key.substr(7, 1);
        key = "GSASTOF";
    }

    // The readers store variances (the CIF reader says otherwise), also in a
    // record whose earlier pattern was turned into standard deviations.
    pat.sigma_is_variance = true;
    if (key == "CIF") {
        Read_Pattern_CIF(in, pat, name);
        Set_Fields(pat, {nullptr, nullptr, nullptr, "Intensity (arb. units)", "  XY  - ", 0}, caller_mode);
    } else if (Is_One_Of(key, {"VR2", "VR0"})) {
        Read_Pattern_CellCounts(in, pat, name);
        Set_Fields(pat, Two_Theta("neutrons_cw", "  3  - "), caller_mode);
    } else if (key == "NLS") {
        Read_Pattern_SigmaLines(in, pat, name);
        Set_Fields(pat, Two_Theta("xrays_cw", "  4  - "), caller_mode);
    } else if (key == "TZ5") {
        Read_Pattern_INSTRM5(in, pat, name);
        Set_Fields(pat, Two_Theta("neutrons_cw", "  5  - "), caller_mode);
    } else if (Is_One_Of(key, {"VR1", "VR3", "TZ1", "TZ7"})) {
        Read_Pattern_Multidetector(in, pat, name);
        Set_Fields(pat, Two_Theta("neutrons_cw", "  6  - "), caller_mode);
    } else if (Is_One_Of(key, {"VR1OLD", "VR3OLD", "OLDVR1", "OLDVR3"})) {
        Read_Pattern_OldMultidetector(in, pat, name);
        Set_Fields(pat, Two_Theta("neutrons_cw", "  1  - "), caller_mode);
    } else if (Is_One_Of(key, {"DMC", "HRPT"})) {
        Read_Pattern_ThreeLineHeader(in, pat, name);
        Set_Fields(pat, Two_Theta("neutrons_cw", "  8  - "), caller_mode);
    } else if (key == "SOCABIM") {
        Read_Pattern_UXD(in, pat, name);
        Set_Fields(pat, Two_Theta("xrays_cw", "  9  - "), caller_mode);
    } else if (key == "XYSIGMA") {
        const std::size_t dot = pat.file_name.rfind('.');
        const bool gr = dot != std::string::npos && std::string_view(pat.file_name).substr(dot, 3) == ".gr";
        Read_Pattern_XYSigma(in, pat, gr, header, name);
        // For a .gr file the header stays as the reader set it, apart from a missing scattering
        // variable, filled in next.
        if (!gr) Set_Fields(pat, {"unknown", nullptr, nullptr, nullptr, " 10  - ", -1}, caller_mode);
        // An angle 2theta does not exceed 180 degrees, so a last x of 15000 is taken as a time of
        // flight and one of 120 as an angle.
        if (pat.scattering_variable.empty()) pat.scattering_variable = Last_X(pat) > 180 ? "TOF" : "2theta";
    } else if (key == "GSAS") {
        Read_Pattern_GSAS(in, pat, std::nullopt, name);
        Set_Fields(pat, Two_Theta("constant_wavelength", " 12  - ", -1), caller_mode);
    } else if (key == "GSASTOF") {
        Read_Pattern_GSAS(in, pat, std::string_view(tof), name);
        Set_Fields(pat,
                   {"neutrons_tof", "TOF", "TOF(micro-seconds)", "Intensity (arb. units)", " 12  - ", -1},
                   caller_mode);
    } else if (key == "PANALYTICAL") {
        // This mode covers several formats, and the upper-case extension alone selects the reader.
        if (extension == ".CSV")
            Read_Pattern_CSV(in, pat, name);
        else if (extension == ".UDF")
            Read_Pattern_UDF(in, pat, name);
        else if (extension == ".JCP")
            Read_Pattern_JCAMP(in, pat, name);
        else if (extension == ".XRDML")
            Read_Pattern_XRDML(in, pat, name);
        Set_Fields(pat, Two_Theta("xrays_cw", " 13  - ", -1), caller_mode);
        // No reader for the extension: nothing read is no pattern.
        if (!Is_One_Of(extension, {".CSV", ".UDF", ".JCP", ".XRDML"}))
            Fail(" Error in Intensity file, no PANalytical format has the extension of " + name +
                 " (.csv, .udf, .jcp or .xrdml)");
    } else if (key == "TIMEVARIABLE") {
        Read_Pattern_VariableTime(in, pat, name);
        Set_Fields(pat, Two_Theta("xrays_cw", " 11  - ", -1), caller_mode);
    } else {
        Read_Pattern_FreeFormat(in, pat, extension, name);
        // Leaves before the defaults are filled in, so a failed read is not labelled as a
        // free-format pattern.
        if (ERR_Patterns) return;
        pat.kind = "unknown";
        pat.instrument = "  0  - Free format";
        pat.constant_step = true;
        if (pat.y_legend.empty()) pat.y_legend = Intensity_Legend;
        // Without a legend from the file, both legend and variable are guessed from the last x. A
        // legend that was read is kept, and only a missing variable is added.
        if (pat.x_legend.empty()) {
            const bool tof_data = Last_X(pat) > 180;
            pat.scattering_variable = tof_data ? "TOF" : "2theta";
            pat.x_legend = tof_data ? "TOF(micro-seconds)" : "2theta(degrees)";
        } else if (pat.scattering_variable.empty()) {
            pat.scattering_variable = "2theta";
        }
    }

    // Standard deviations only from variances: a reader that stored
    // standard deviations already has nothing to take the root of.
    if (sqrt_sigma && pat.sigma_is_variance) {
        // A negative variance (the intensity of a difference pattern) gives
        // the root of its size, never a NaN.
        for (float& s : pat.sigma) s = std::sqrt(std::fabs(s));
        // Records that the root has been taken, so code that checks the flag does not take it
        // twice.
        pat.sigma_is_variance = false;
    }
}

}  // namespace LTCX_Diffraction_Patterns
