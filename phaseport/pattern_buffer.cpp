// The pattern buffer file: the phase source, the number of patterns and,
// per pattern, its resolution file and its data file with their kinds.
#include <fstream>

#include "math/data_lines.hpp"
#include "math/files.hpp"
#include "math/text_files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/string_utilities.hpp"
#include "phaseport/phaseport.hpp"
#include "model/kvc_model.hpp"

namespace Phaseport {

using LTCX_Format::Fmt_I;
using LTCX_Text::Trimmed;

namespace {

// A significant line: not blank, not a comment beginning with ! or #.
bool Significant(std::string_view line) {
    const std::string_view t = Trimmed(line);
    const std::size_t p = t.find_first_not_of(" \t");
    return p != std::string_view::npos && t[p] != '!' && t[p] != '#';
}

// The text after `key`: a file name (quoted when it holds blanks) and two
// integers; without a name the two integers alone.
bool Record_Values(std::string_view line, std::string_view key, std::string& name, int& a, int& b) {
    std::string_view text = line.substr(line.find(key) + key.size());
    const std::size_t s = text.find_first_not_of(" \t");
    text = s == std::string_view::npos ? std::string_view() : text.substr(s);
    std::string_view rest;
    if (!text.empty() && text[0] == '"' && text.find('"', 1) != std::string_view::npos) {
        const std::size_t q = text.find('"', 1);
        name = std::string(text.substr(1, q - 1));
        rest = text.substr(q + 1);
    } else {
        const std::size_t blank = text.find_first_of(" \t");
        name = std::string(text.substr(0, blank));
        rest = blank == std::string_view::npos ? std::string_view() : text.substr(blank);
    }
    if (LTCX_Lines::Text_List(rest).Read(a, b)) return true;
    name.clear();
    return LTCX_Lines::Text_List(text).Read(a, b);
}

}  // namespace

bool READ_PATTERN_BUFFER(Phaseport_State& st, const std::string& buffer_name) {
    Korvel::Job_State& job = st.job;
    Korvel::Shell_State& sh = job.shell;
    std::ifstream file(LTCX_Files::To_Path(buffer_name), std::ios::binary);
    if (!file) return Conv_Error(st, " Error opening the file: " + LTCX_Files::Whole_Path(Trimmed(buffer_name)));
    // One that is no text (a folder, a device, UTF-16, a hole after its
    // lines) is named as what it is.
    if (const std::string why = LTCX_Text_Files::Refusal(Trimmed(buffer_name), true); !why.empty())
        return Conv_Error(st, " " + why);
    LTCX_Lines::Data_Lines in(file, buffer_name);
    for (int n = 1; n <= Max_Patterns; ++n) sh.CODEFIL[std::size_t(n)].clear(), sh.DATA_EXT[std::size_t(n)].clear();

    // Line 1: the phase source.
    std::string line;
    const char* no_npatt = "Error in the second line, the keyword NPATT is lacking!";
    if (!in.Get(line)) return Conv_Error(st, no_npatt + in.Where());
    // The files the buffer names are taken from its own folder.
    st.SOURCE_NAME = LTCX_Files::Beside_Job(buffer_name, Trimmed(line));
    const std::size_t dot = Extension_Dot(st.SOURCE_NAME);
    const std::string type = dot == std::string::npos
                                 ? std::string()
                                 : std::string(Trimmed(LTCX_String_Utilities::L_Case(st.SOURCE_NAME.substr(dot + 1, 4))));
    if (type == "buf" || type == "buff") {
        if (!READ_PHASE_LIST(st, st.SOURCE_NAME)) return false;
    } else if (type == "kvc" || type == "lcf" || type == "cif" || type == "res") {
        // Told here, where the buffer's line names it, as a list's missing file is.
        if (!File_Exists(st.SOURCE_NAME))
            return Conv_Error(st, " The file: " + LTCX_Files::Whole_Path(st.SOURCE_NAME) + "  does not exist!" + in.Where());
        st.PHASE_FILES[1] = st.SOURCE_NAME;
        st.N_Phases = 1;
        if (type == "kvc") st.SOURCE_NAME = st.SOURCE_NAME.substr(0, dot) + "_new.kvc";
    } else {
        return Conv_Error(st, "The first line names no structure file or list (.cif, .lcf, .kvc, .res, .buf): " +
                                  st.SOURCE_NAME + in.Where());
    }

    // Line 2: the declared number of patterns.
    if (!in.Get(line) || line.find("NPATT") == std::string::npos) return Conv_Error(st, no_npatt + in.Where());
    // A count that does not read would skip every record and leave a
    // calculated pattern in their place: it is refused.
    int declared = 0;
    if (!LTCX_Lines::Text_List(std::string_view(line).substr(line.find("NPATT") + 5)).Next(declared))
        return Conv_Error(st, "The number of patterns of the NPATT line cannot be read" + in.Where());
    if (declared < 1 || declared > Max_Patterns)
        return Conv_Error(st, "NPATT " + std::to_string(declared) + ": a control file holds 1 to " +
                                  std::to_string(Max_Patterns) + " patterns" + in.Where());

    // The records: an IRF_FILE: line, then its DAT_FILE: line.
    int p = 0;
    bool expect_irf = true;
    while (in.Get(line)) {
        if (!Significant(line)) continue;
        const bool irf = line.find("IRF_FILE:") != std::string::npos;
        const bool dat = line.find("DAT_FILE:") != std::string::npos;
        if (expect_irf) {
            if (dat)
                return Conv_Error(st, p == 0 ? "A DAT_FILE: line before any IRF_FILE: line" + in.Where()
                                             : "A second DAT_FILE: line for pattern #" + Fmt_I(p, 3) + in.Where());
            if (!irf) continue;
            if (p + 1 > declared) break;
            ++p;
            Korvel::Pattern_Entry& pe = job.patt.pattern[std::size_t(p - 1)];
            std::string name;
            if (!Record_Values(line, "IRF_FILE:", name, pe.Res, pe.Job))
                return Conv_Error(st, "Error reading Res and Job for pattern #" + Fmt_I(p, 3) + in.Where());
            name = LTCX_Files::Beside_Job(buffer_name, name);
            sh.IRF_FILE_NAME[std::size_t(p)] = name;
            st.IRF_Where.resize(std::size_t(p) + 1);
            st.IRF_Where[std::size_t(p)] = in.Where();
            if (!name.empty() && !File_Exists(name))
                return Conv_Error(st, "Error: The IRF-file: " + LTCX_Files::Whole_Path(name) + " does not exist!" +
                                          in.Where());
            expect_irf = false;
        } else {
            if (!dat)
                return Conv_Error(st, "The DAT_FILE: line of pattern #" + Fmt_I(p, 3) + " is missing" +
                                          (irf ? ": an IRF_FILE: line stands in its place" : "") + in.Where());
            Korvel::Pattern_Entry& pe = job.patt.pattern[std::size_t(p - 1)];
            std::string name;
            int flag = 0;
            if (!Record_Values(line, "DAT_FILE:", name, pe.Ins, flag))
                return Conv_Error(st, "Error reading Instrm and Int for pattern #" + Fmt_I(p, 3) + in.Where());
            name = LTCX_Files::Beside_Job(buffer_name, name);
            const std::size_t d = Extension_Dot(name);
            sh.CODEFIL[std::size_t(p)] = d == std::string::npos ? name : name.substr(0, d);
            sh.DATA_EXT[std::size_t(p)] = d == std::string::npos ? std::string() : name.substr(d, 6);
            if (flag != 0) {
                pe.Int = 1;
                sh.INTEGRATED_DATA[std::size_t(p)] = true;
                pe.Nex = 0;
                for (int ph = 1; ph <= Max_Phases; ++ph) job.phase.In_Pattern(ph, p).Irf = 4;
            } else {
                pe.Nex = 2;
            }
            expect_irf = true;
        }
    }
    if (!expect_irf)
        return Conv_Error(st, "The DAT_FILE: line of pattern #" + Fmt_I(p, 3) + " is missing at the end of the file" +
                                  in.Where());
    // Fewer records than NPATT declares: a buffer cut short, whose missing
    // patterns (all of them, when it ends before its records) would be made
    // of defaults, a calculated pattern in place of the data. A calculated
    // pattern is a record of its own, with a blank data file.
    if (p < declared)
        return Conv_Error(st, "NPATT " + std::to_string(declared) + " declares " + std::to_string(declared) +
                                  " pattern records, the file ends after " + std::to_string(p) + in.Where());
    const int npatt = p == 0 ? 1 : p;
    job.dims.NumPATT = npatt;

    for (int n = 1; n <= npatt; ++n) {
        Korvel::Pattern_Entry& pe = job.patt.pattern[std::size_t(n - 1)];
        pe.Npr = pe.Job < 0 ? 9 : 7;
        if (pe.Job < 0) pe.Uni = 1;
        for (int ph = 1; ph <= Max_Phases; ++ph) {
            job.phase.In_Pattern(ph, n).Npr = pe.Npr;
            job.phase.In_Pattern(ph, n).Contribution = 1;
        }
        pe.Nba = 5;
        pe.Nba_Sign = -1;
        job.globals.value[Korvel::Pattern_Globals::Index(14, n)] = 100.0f;
        pe.Wdt = 15.0f;
        pe.Cthm = pe.muR = pe.muR2 = pe.Rpolarz = 0.0f;
        pe.AsyLim = 180.0f;
        pe.Thmin = 1.0f;
        pe.Step = 0.02f;
        pe.Thmax = 120.0f;
        job.kvc_frame.Pattern_Weight[std::size_t(n - 1)] = 1.0f;
        job.kvc_frame.Pattern_Refined[std::size_t(n - 1)] = 1;
        // A pattern without a data file is calculated.
        if (Trimmed(sh.CODEFIL[std::size_t(n)]).empty()) {
            if (pe.Job == 0) {
                pe.Job = 2;
                pe.Lambda1 = 1.540598f;
                pe.Lambda2 = 1.544426f;
                pe.Lambda1_Weight = 1.0f;
                pe.Ratio = 0.5f;
            } else if (pe.Job == 1) {
                pe.Job = 3;
                pe.Lambda1 = pe.Lambda2 = 1.5942f;
                pe.Lambda1_Weight = 1.0f;
                pe.Ratio = 0.0f;
            } else if (pe.Job == -1) {
                pe.Job = -3;
            }
        }
    }
    job.kvc_frame.Single_Pattern_Layout = npatt == 1;
    const Korvel::Job_Values k = Korvel::Job_Values_In(job);
    k.Kvc = 1;
    for (Korvel::Pattern_Entry& pe : job.patt.pattern) {
        pe.Nsc = pe.Iwg = pe.Ls1 = pe.Ls2 = pe.Ls3 = pe.Hkl = pe.Fou = pe.Ana = 0;
        pe.Nor = 1;
        pe.Prf = 3;
    }
    k.Dum = k.NLI = k.Rpa = k.Sym = k.Sho = 0;
    k.Opt = 0;
    k.Aut = 1;

    const std::size_t out_dot = Extension_Dot(st.SOURCE_NAME);
    const std::string code = out_dot == std::string::npos ? st.SOURCE_NAME : st.SOURCE_NAME.substr(0, out_dot);
    st.Output_Name = code + ".kvc";
    // A calculated pattern reads no data file, but each pattern's line of
    // data-file names must name one: the job code, numbered when there are
    // several patterns, as the run numbers its files of each pattern.
    for (int n = 1; n <= npatt; ++n)
        if (Trimmed(sh.CODEFIL[std::size_t(n)]).empty()) {
            sh.CODEFIL[std::size_t(n)] = npatt == 1 ? code : code + "_" + std::to_string(n);
            sh.DATA_EXT[std::size_t(n)].clear();
        }
    k.Title = Source_Title(st, st.SOURCE_NAME);
    sh.SEQ_MODE = 0;
    return true;
}

}  // namespace Phaseport
