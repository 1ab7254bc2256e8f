// The program's own keywords of the LCF file and the observations the
// active terms need: restraints, atoms left out of the bond-valence sum,
// the scene command, the local optimiser, the observed reflections or
// grouped intensities, the resolution cut and the first structure factors.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <ostream>

#include "crystal/reflections.hpp"
#include "formats/vesta_writer.hpp"
#include "math/data_lines.hpp"
#include "math/files.hpp"
#include "math/text_files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/narrowing.hpp"
#include "math/sorting.hpp"
#include "math/string_utilities.hpp"
#include "messages_console/messages_console.hpp"
#include "refinement_codes/refinement_codes.hpp"
#include "structure_factors/scatterer_tables.hpp"
#include "structure_factors/strfac_lists.hpp"
#include "thermova/keywords.hpp"
#include "thermova/thermova_job.hpp"
#include "math/ascii.hpp"

namespace Thermova {

namespace MC = LTCX_Messages_Console;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Lines::Data_Lines;
using LTCX_Lines::Text_List;

namespace {

using LTCX_String_Utilities::U_Case;

std::string Without_Comment(std::string_view s) {
    const std::size_t bang = s.find('!');
    return std::string(bang == std::string_view::npos ? s : s.substr(0, bang));
}

// " (the job file, line N)" of a line of the job's lines.
std::string Where_In_Job(const Thermova_Job& job, const std::string* line) {
    return " (" + LTCX_Files::Whole_Path(job.Job_Code + ".lcf") + ", line " +
           std::to_string(int(line - job.Lcf_Lines.line.data()) + 1) + ")";
}

// A keyword line whose values no run can take ends the run at its line.
[[noreturn]] void Refuse_Keyword_Line(Thermova_Job& job, const std::string* line, std::string_view why) {
    const std::string text = " => " + std::string(why) + Where_In_Job(job, line);
    *MC::Console().out << text << '\n';
    job.Lst() << text << '\n';
    MC::Finish_Program(1);
}

// The line of the job's k-th atom (from 1): its k-th ATOM line; nullptr when none.
const std::string* Atom_Line(const Thermova_Job& job, int k) {
    for (const std::string& l : job.Lcf_Lines.line) {
        const std::string_view t = LTCX_Text::Stripped(l);
        if (t.size() > 4 && U_Case(t.substr(0, 4)) == "ATOM" && LTCX_Ascii::Is_Space(t[4]) &&
            --k == 0)
            return &l;
    }
    return nullptr;
}

std::string File_Name_From(const std::string& line, std::size_t column) {
    return std::string(LTCX_Text::Stripped(From_Column(Without_Comment(line), column)));
}

// The head of a file in the .int layout: two lines, then the wavelength.
bool Read_Int_Head(Thermova_Job& job, Data_Lines& lines, const std::string& name) {
    std::string skip;
    float lambda = 0.0f;
    if (!lines.Get(skip) || !lines.Get(skip) || lines.Read_List(lambda) != Data_Lines::Status::ok) {
        job.ERR_Obs = true;
        job.ERR_Obs_Mess = "  Error reading the wavelength in the file: " + name + lines.Where();
        return false;
    }
    job.Lambda_Obs = lambda;
    return true;
}

// One reflection record: false at the end of the file (before its first
// value), or with ERR_Obs set when the record is damaged or its indices
// put it beyond any measured reflection.
template <class... T>
bool Read_Reflection(Thermova_Job& job, Data_Lines& lines, LTCX_Math::Vec3<int>& h, T&... values) {
    using S = Data_Lines::Status;
    lines.New_Read();
    // Indices are whole numbers: a real read as one (1e-30 or 0.0001 as 0)
    // would be another reflection than the file's.
    double x[3] = {};
    S s = lines.Next(x[0]);
    if (s == S::end_of_file) return false;
    const int line = lines.Line_Number();
    if (s == S::ok) s = lines.Next(x[1]);
    if (s == S::ok) s = lines.Next(x[2]);
    for (int k = 0; k < 3 && s == S::ok; ++k) {
        if (x[k] != std::floor(x[k]) || !LTCX_Narrow::Fits<int>(x[k])) s = S::bad_number;
        else h[std::size_t(k)] = int(x[k]);
    }
    ((s == S::ok ? (s = lines.Next(values), 0) : 0), ...);
    if (s != S::ok) {
        job.ERR_Obs = true;
        job.ERR_Obs_Mess = "  Error reading a reflection" + lines.Where();
        return false;
    }
    // Each reflection is one line: a short line would take its missing
    // values from the next one and lose that reflection unseen.
    if (lines.Line_Number() != line) {
        job.ERR_Obs = true;
        job.ERR_Obs_Mess = "  Error reading a reflection: values missing (" + lines.File() + ", line " +
                           std::to_string(line) + ")";
        return false;
    }
    if (!(LTCX_Reflections_Utilities::Hs_I(h, job.Cell) <= Max_Sin_Theta_Lambda)) {
        job.ERR_Obs = true;
        job.ERR_Obs_Mess =
            "  Reflection indices beyond sin(theta)/lambda = " + Fmt_F(Max_Sin_Theta_Lambda, 3, 1) + lines.Where();
        return false;
    }
    return true;
}

// A file that gave nothing to compare with, named with the line where the
// first record was looked for in vain.
void Refuse_Empty(Thermova_Job& job, const Data_Lines& lines, int count, std::string_view what) {
    if (job.ERR_Obs || count > 0) return;
    job.ERR_Obs = true;
    job.ERR_Obs_Mess = "  No " + std::string(what) + " in the file (" + lines.File() + ", line " +
                       std::to_string(std::max(lines.Line_Number(), 1)) + ")";
}

}  // namespace

void Set_Restraints_And_BVS_Flags(Thermova_Job& job) {
    namespace RC = LTCX_Refcodes;
    if (job.Icost[C_Dis] || job.Icost[C_Ang] || job.Icost[C_Tor]) {
        if (const std::string* l = First_Line(job.Lcf_Lines, Keyword("RESTR_FILE"))) {
            job.Restr_File = LTCX_Files::Beside_Job(job.Job_Code, File_Name_From(*l, 12));
            LTCX_Structure_Files::Init_Err_Files();
            LTCX_Structure_Files::Get_File_Lines(job.Restr_File, job.Restr_Lines);
            if (LTCX_Structure_Files::ERR_Files) {
                MC::Print_Text(LTCX_Structure_Files::ERR_Files_Mess);
                MC::Finish_Program(1);
            }
            job.Restr_File_Given = true;
        }
        RC::Allocate_Restraints_Arrays(job.Restr_File_Given ? job.Restr_Lines : job.Lcf_Lines);
        // The lists grow when the other text holds more instructions.
    }
    if (job.Icost[C_BVS]) {
        if (const std::string* l = First_Line(job.Lcf_Lines, Keyword("BVS_RESTR"))) {
            const std::string line = Without_Comment(*l);   // the list reads from it: named, not a temporary
            Text_List list(From_Column(line, 10));
            std::vector<int> values(std::size_t(job.Atm.N_Atoms));
            bool ok = true;
            for (int& x : values) ok = ok && list.Next(x);
            // Dropped, the line would leave every atom in the sum unseen.
            if (!ok)
                Refuse_Keyword_Line(
                    job, l,
                    std::string(Keyword("BVS_RESTR").message) + std::to_string(job.Atm.N_Atoms) + " atoms");
            if (ok)
                for (int i = 0; i < job.Atm.N_Atoms; ++i) {
                    job.Atm.Atom[std::size_t(i)].Free[4] = float(values[std::size_t(i)]);
                    if (std::size_t(i) < job.Bv_Conf_List.Atom.size())
                        job.Bv_Conf_List.Atom[std::size_t(i)].Free[4] = float(values[std::size_t(i)]);
                }
        }
    }
}

void Set_Program_Keywords(Thermova_Job& job) {
    if (const std::string* l = First_Line(job.Lcf_Lines, Keyword("KVW_CMD"))) {
        job.Kvw_Given = true;
        job.Kvw_Cmd = std::string(LTCX_Text::Trimmed(From_Column(Without_Comment(*l), 9)));
        // The bond rules go to the viewers as written: one whose distances
        // do not read is refused here, at its line, not in a file of NaN.
        for (const std::string& piece : Scene_Commands(job.Kvw_Cmd)) {
            if (const std::string why = LTCX_Structure_Files::Viewer_Command_Fault(piece); !why.empty()) {
                const int line = int(l - job.Lcf_Lines.line.data()) + 1;
                *MC::Console().out << Keyword("KVW_CMD").message << why << " ("
                                   << LTCX_Files::Whole_Path(job.Job_Code + ".lcf") << ", line " << line
                                   << ")\n";
                MC::Finish_Program(1);
            }
        }
    }
    if (First_Line(job.Lcf_Lines, Keyword("LOCAL_OPT"))) job.Local_Opt = true;
    Read_Keyword_Lines(job);
}

// ---- observation files ----------------------------------------------------------

namespace {

bool Open_Observations(Thermova_Job& job, std::string_view filename, std::ifstream& in, std::string& name) {
    name = std::string(LTCX_Text::Trimmed(filename));
    in.open(name);
    if (in) return true;
    job.ERR_Obs = true;
    job.ERR_Obs_Mess = "  Error opening the file: " + LTCX_Files::Whole_Path(name);
    return false;
}

// The file that the job's line of `row` names is not there, or is no text
// (a folder, a device, UTF-16, a hole after its text): the run ends, naming
// the file and the line (a name cut short is the line's fault).
void Refuse_Missing(Thermova_Job& job, const Keyword_Row& row, const std::string& file,
                    const std::string* line) {
    const std::string why = LTCX_Text_Files::Not_Text(LTCX_Files::To_Path(file), true);
    if (why.empty() || LTCX_Text_Files::Not_There(why))
        Refuse_Keyword_Line(job, line, std::string(row.message) + LTCX_Files::Whole_Path(file));
    Refuse_Keyword_Line(job, line, "The file " + LTCX_Files::Whole_Path(file) + " " + why);
}

bool Text_File_Named(const std::string& name) {
    return !name.empty() && LTCX_Text_Files::Not_Text(LTCX_Files::To_Path(name), true).empty();
}

}  // namespace

void Read_Fobs_File(Thermova_Job& job, std::string_view filename, bool friedel, Refl_List_Type& hkl) {
    hkl = Refl_List_Type{};
    std::ifstream in;
    std::string name;
    if (Open_Observations(job, filename, in, name)) Read_Fobs_Lines(job, in, name, friedel, hkl);
}

void Read_Fobs_Lines(Thermova_Job& job, std::istream& in, const std::string& name, bool friedel,
                     Refl_List_Type& hkl) {
    hkl = Refl_List_Type{};
    job.ERR_Obs = false;
    job.ERR_Obs_Mess.clear();
    const bool int_layout = name.find(".int") != std::string::npos;
    Data_Lines lines(in, name);
    if (int_layout && !Read_Int_Head(job, lines, name)) return;
    std::vector<LTCX_Math::Vec3<int>> h;
    std::vector<float> f, sf, stl;
    job.Refl_Two_Theta.clear();
    for (;;) {
        LTCX_Math::Vec3<int> hk;
        float fo, sig;
        if (int_layout) {
            float i1, i2, i3, tth;
            if (!Read_Reflection(job, lines, hk, fo, sig, i1, i2, i3, tth)) break;
            // sin(theta)/lambda comes from 2theta: one beyond 0 to 180
            // degrees is no measured reflection.
            if (!(tth > 0.0f && tth < 180.0f)) {
                job.ERR_Obs = true;
                job.ERR_Obs_Mess = "  The 2theta of a reflection must lie between 0 and 180 degrees" + lines.Where();
                break;
            }
            if (fo < 0.0f) fo = 1.0e-5f;
            job.Refl_Two_Theta.push_back(tth);
            stl.push_back(job.Lambda_Obs > 0.0f ? float(std::sin(tth * 0.5 * M_PI / 180.0) / job.Lambda_Obs) : 0.0f);
        } else {
            if (!Read_Reflection(job, lines, hk, fo, sig)) break;
            stl.push_back(LTCX_Reflections_Utilities::Hs_I(hk, job.Cell));
        }
        h.push_back(hk);
        f.push_back(fo);
        sf.push_back(sig);
    }
    Refuse_Empty(job, lines, int(h.size()), "reflections");
    if (job.ERR_Obs) return;
    const int n = int(h.size());
    std::vector<int> order(std::size_t(n) + 1);
    if (n > 0) LTCX_Math_General::Sort_R(stl, n, order);
    hkl.NRef = n;
    hkl.Ref.resize(std::size_t(n));
    job.Sum_Obs = 0.0f;
    for (int i = 0; i < n; ++i) {
        const std::size_t k = std::size_t(order[std::size_t(i)] - 1);
        auto& r = hkl.Ref[std::size_t(i)];
        r.H = h[k];
        r.Mult = LTCX_Reflections_Utilities::Hkl_Multi(h[k], job.SpG, friedel);
        r.Fobs = f[k];
        r.SFobs = sf[k];
        r.SinTh_Lda = stl[k];
        job.Sum_Obs += std::fabs(f[k]);
    }
}

void Read_Gobs_File(Thermova_Job& job, std::string_view filename, bool friedel, Obs_Group_List_Type& groups,
                    Refl_List_Type& hkl) {
    hkl = Refl_List_Type{};
    groups = Obs_Group_List_Type{};
    std::ifstream in;
    std::string name;
    if (Open_Observations(job, filename, in, name)) Read_Gobs_Lines(job, in, name, friedel, groups, hkl);
}

void Read_Gobs_Lines(Thermova_Job& job, std::istream& in, const std::string& name, bool friedel,
                     Obs_Group_List_Type& groups, Refl_List_Type& hkl) {
    hkl = Refl_List_Type{};
    groups = Obs_Group_List_Type{};
    job.ERR_Obs = false;
    job.ERR_Obs_Mess.clear();
    Data_Lines lines(in, name);
    if ((name.find(".int") != std::string::npos || name.find(".INT") != std::string::npos) &&
        !Read_Int_Head(job, lines, name))
        return;
    Obs_Group_Type open;
    for (;;) {
        LTCX_Math::Vec3<int> hk;
        int code;
        float value, sig;
        if (!Read_Reflection(job, lines, hk, value, sig, code)) break;
        open.H.push_back(hk);
        open.Icod.push_back(code);
        ++open.Ncont;
        if (value > 0.0f) {
            open.Gobs = value;
            open.SGobs = sig;
            open.P.assign(std::size_t(open.Ncont), 0);
            groups.Ob.push_back(std::move(open));
            open = Obs_Group_Type{};
        }
    }
    // Only closed groups are observations: a file of open ones has none.
    Refuse_Empty(job, lines, int(groups.Ob.size()), "observations");
    if (job.ERR_Obs) {
        groups = Obs_Group_List_Type{};
        return;
    }
    groups.Nobs = int(groups.Ob.size());
    job.Sum_Obs = 0.0f;
    // Every reflection of a closed group, sorted by sin(theta)/lambda, then
    // runs of equivalent reflections merged into one entry.
    struct Item { int g, j; };
    std::vector<Item> items;
    std::vector<float> stl;
    for (int g = 0; g < groups.Nobs; ++g) {
        job.Sum_Obs += groups.Ob[std::size_t(g)].Gobs;
        for (int j = 0; j < groups.Ob[std::size_t(g)].Ncont; ++j) {
            items.push_back({g, j});
            stl.push_back(LTCX_Reflections_Utilities::Hs_I(groups.Ob[std::size_t(g)].H[std::size_t(j)], job.Cell));
        }
    }
    const int n = int(items.size());
    std::vector<int> order(std::size_t(n) + 1);
    if (n > 0) LTCX_Math_General::Sort_R(stl, n, order);
    LTCX_Math::Vec3<int> start{};
    for (int i = 0; i < n; ++i) {
        const std::size_t k = std::size_t(order[std::size_t(i)] - 1);
        const Item it = items[k];
        const LTCX_Math::Vec3<int>& h = groups.Ob[std::size_t(it.g)].H[std::size_t(it.j)];
        if (hkl.NRef == 0 || !LTCX_Reflections_Utilities::Hkl_Equivi(h, start, job.SpG, friedel)) {
            start = h;
            LTCX_Reflections_Utilities::Reflection_Type r;
            r.H = h;
            r.Mult = LTCX_Reflections_Utilities::Hkl_Multi(h, job.SpG, friedel);
            r.SinTh_Lda = stl[k];
            hkl.Ref.push_back(r);
            ++hkl.NRef;
        }
        groups.Ob[std::size_t(it.g)].P[std::size_t(it.j)] = hkl.NRef;
    }
}

int Resolution_Cut(Thermova_Job& job, float dmin) {
    // The reflections within the limit stay, and the first beyond it with
    // them (the list is in increasing sin(theta)/lambda).
    const float smax = 1.01f * 0.5f / dmin;
    int n = 0;
    while (n < job.Hkl.NRef && job.Hkl.Ref[std::size_t(n)].SinTh_Lda <= smax) ++n;
    if (n == job.Hkl.NRef) return n;
    ++n;
    job.Hkl.NRef = n;
    job.Hkl.Ref.resize(std::size_t(n));
    job.Nref_Cut = n;
    if (job.Icost[C_FoFc]) {
        int kept = 0;
        while (kept < job.Obs_Groups.Nobs) {
            const auto& ob = job.Obs_Groups.Ob[std::size_t(kept)];
            if (*std::max_element(ob.P.begin(), ob.P.end()) > n) break;
            ++kept;
        }
        job.Obs_Groups.Ob.resize(std::size_t(kept));
        job.Obs_Groups.Nobs = kept;
        job.Sum_Obs = 0.0f;
        for (const auto& ob : job.Obs_Groups.Ob) job.Sum_Obs += ob.Gobs;
    } else {
        job.Sum_Obs = 0.0f;
        for (int i = 0; i < n; ++i) job.Sum_Obs += std::fabs(job.Hkl.Ref[std::size_t(i)].Fobs);
    }
    return n;
}

void Set_Observations(Thermova_Job& job) {
    const std::array<int, 5> terms = {C_F2, C_Fobs, C_FoFc, C_Prof, C_WProf};
    if (std::none_of(terms.begin(), terms.end(), [&](int k) { return job.Icost[std::size_t(k)] == 1; })) return;
    std::ostream& con = *MC::Console().out;
    const std::string* l = First_Line(job.Lcf_Lines, Keyword("HKL-OBS"));
    // The files the job names are taken from the job's folder.
    if (l) job.Hkl_File = LTCX_Files::Beside_Job(job.Job_Code, File_Name_From(*l, 9));
    // A file the job names and cannot have is refused: the run would anneal
    // a cost of nothing and write its result as if it had compared.
    if (l && !Text_File_Named(job.Hkl_File)) Refuse_Missing(job, Keyword("HKL-OBS"), job.Hkl_File, l);
    if (!l) {
        con << " => No hkl-file (or wrong name!) has been provided! \n";
        for (int k : terms) {
            job.Icost[std::size_t(k)] = 0;
            job.Wcost[std::size_t(k)] = 0.0f;
        }
        return;
    }
    job.Nref_Cut = 0;
    float dmin = 0.0f;
    const std::string* m = First_Line(job.Lcf_Lines, Keyword("MIN-DSPACING"));
    if (m) {
        const std::string text = Without_Comment(*m);
        if (LTCX_Lines::Leading_Values(From_Column(text, 14), dmin) < 0 || !(dmin >= 0.0f && dmin <= Max_Dmin))
            Refuse_Keyword_Line(job, m, Keyword("MIN-DSPACING").message);
    }
    if (job.Icost[C_FoFc])
        Read_Gobs_File(job, job.Hkl_File, true, job.Obs_Groups, job.Hkl);
    else
        Read_Fobs_File(job, job.Hkl_File, true, job.Hkl);
    if (job.ERR_Obs) {
        con << " => Error reading observations\n" << LTCX_Text::Trimmed(job.ERR_Obs_Mess) << '\n';
        MC::Finish_Program(1);
    }
    if (job.Icost[C_FoFc] || job.Icost[C_Prof] || job.Icost[C_WProf]) job.Lambda = job.Lambda_Obs;
    if (dmin > 0.001f) {
        const int before = job.Hkl.NRef;
        const int n = Resolution_Cut(job, dmin);
        // A limit that keeps nothing leaves the terms nothing to compare.
        if (n == 0 || (job.Icost[C_FoFc] && job.Obs_Groups.Nobs == 0))
            Refuse_Keyword_Line(job, m, "The MIN-DSPACING value keeps no observation of " +
                                            LTCX_Files::Whole_Path(job.Hkl_File));
        if (n < before) {
            for (std::ostream* o : {&con, &job.Lst()}) {
                *o << "\n => Number of reflections to consider: " << Fmt_I(n, 5) << "\n    Resolution: "
                   << Fmt_F(dmin, 8, 4) << '\n';
                if (job.Icost[C_FoFc])
                    *o << " => Number of Observations to consider: " << Fmt_I(job.Obs_Groups.Nobs, 5) << '\n';
            }
        }
    }
    if (job.Icost[C_Prof] || job.Icost[C_WProf]) {
        const std::string* prof = nullptr;
        for (const std::string& line : job.Lcf_Lines.line) {
            if (LTCX_Keyword_Table::Is_Line_Of(Keyword("PROFILE-OBS"), line)) {
                prof = &line;
                break;
            }
            if (LTCX_Keyword_Table::Is_Line_Of(Keyword("WEIGHT"), line)) {
                job.Weight_Given = true;
                job.Weight_Scheme = 0;
                if (LTCX_Lines::Leading_Values(From_Column(Without_Comment(line), 7), job.Weight_Scheme) < 0)
                    Refuse_Keyword_Line(job, &line, Keyword("WEIGHT").message);
            }
        }
        std::string written = prof ? File_Name_From(*prof, 12) : std::string();
        if (!written.empty() && LTCX_String_Utilities::File_Extension(written).empty()) written += ".spr";
        if (prof) job.Profile_File = LTCX_Files::Beside_Job(job.Job_Code, written);
        if (prof && !Text_File_Named(job.Profile_File))
            Refuse_Missing(job, Keyword("PROFILE-OBS"), job.Profile_File, prof);
        if (!prof) {
            con << " => No profile-file (or wrong name!) has been provided! \n";
            job.Icost[C_Prof] = job.Icost[C_WProf] = 0;
            job.Wcost[C_Prof] = job.Wcost[C_WProf] = 0.0f;
        } else {
            Read_Profile_File(job, job.Profile_File);
            if (job.ERR_Obs) {
                con << " => Error reading powder profile file\n" << LTCX_Text::Trimmed(job.ERR_Obs_Mess) << '\n';
                MC::Finish_Program(1);
            }
        }
    }
    namespace SF = LTCX_Structure_Factors;
    const std::optional<float> lambda = job.Lambda > 0.0f ? std::optional<float>(job.Lambda) : std::nullopt;
    // An atom whose species the scattering tables lack is refused at its
    // line of the job file: the tables' own message names only the species.
    SF::Structure_Factor_Tables one_atom;
    for (int j = 1; j <= job.Atm.N_Atoms; ++j) {
        LTCX_Atom_Lists::Atom_List_Type one;
        one.N_Atoms = 1;
        one.Atom.assign(1, job.Atm.Atom[std::size_t(j - 1)]);
        SF::Init_Err_StrFac();
        SF::Set_Scattering_Tables(one_atom, one, job.Radiation, lambda);
        if (!SF::ERR_StrFac) continue;
        const std::string why = std::string(LTCX_Text::Trimmed(SF::ERR_StrFac_Mess)) + " (atom " +
                                std::string(LTCX_Text::Trimmed(one.Atom[0].Label)) + ")";
        if (const std::string* line = Atom_Line(job, j)) Refuse_Keyword_Line(job, line, why);
        con << " => " << why << " (" << LTCX_Files::Whole_Path(job.Job_Code + ".lcf") << ")\n";
        MC::Finish_Program(1);
    }
    SF::Init_Err_StrFac();
    SF::Init_Structure_Factors(job.Hkl_Tables, job.Hkl, job.Atm, job.SpG, job.Radiation, lambda, &job.Lst());
    if (!SF::ERR_StrFac)
        SF::STRUCTURE_FACTORS(job.Hkl_Tables, job.Atm, job.SpG, job.Hkl, job.Radiation, lambda);
    if (SF::ERR_StrFac) {
        con << " => Error in Structure factor calculations\n" << LTCX_Text::Trimmed(SF::ERR_StrFac_Mess) << '\n';
        MC::Finish_Program(1);
    }
}

}  // namespace Thermova
