// EXPUT: the end-of-run steps in their fixed order.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "control_file/control_file.hpp"
#include "cycle/cycle.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/free_format.hpp"
#include "math/line_ends.hpp"
#include "math/threads.hpp"
#include "output/fourier_density.hpp"
#include "output/listings.hpp"
#include "output/microstructure_files.hpp"
#include "output/output.hpp"
#include "output/pending_writers.hpp"
#include "single_crystal/mem_files.hpp"
#include "single_crystal/single_crystal.hpp"
#include "setup/setup.hpp"
#include "state/code_numbering.hpp"
#include "state/cycle_tables.hpp"
#include "state/data_tables.hpp"
#include "state/irf_data.hpp"
#include "state/kvc_frame.hpp"
#include "state/output_tables.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_codes.hpp"
#include "state/profile_point.hpp"
#include "state/profile_tables.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"
#include "state/entry_points.hpp"
#include "state/pending.hpp"
#include "magnetic_output/magnetic_output.hpp"
#include "update/analysis.hpp"
#include "update/update.hpp"
#include "state/free_numbers.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/run_files.hpp"
#include "math/ascii.hpp"

namespace Korvel {

namespace {

std::string Trim(std::string_view s) { return std::string(LTCX_Text::Trimmed(s)); }

// A writer of exports/ (a floor above) through the run's table of them; one
// the run did not bind is noted pending.
template <class Routine, class... Args>
void Export(Job_State& job, Routine Export_Writers::*routine, std::string_view name, const Args&... args) {
    if (const Routine& r = job.entry_points.exports.*routine) r(job, args...);
    else Note_Pending(job, name);
}

int Abs_Jbt(const Job_State& job, int ph) { return std::abs(job.stfac.phase[std::size_t(ph - 1)].Jbt); }
int Jbt(const Job_State& job, int ph) { return job.stfac.phase[std::size_t(ph - 1)].Jbt; }
bool Included(const Job_State& job, int n) {
    return job.kvc_frame.Pattern_Refined.size() < std::size_t(n) || job.kvc_frame.Pattern_Refined[std::size_t(n - 1)] != 0;
}
bool Simulated(const Pattern_Entry& pf) { return std::abs(pf.Job) > 1 && pf.Job != 4; }
float* Column(Work_Array<float>& a, int n) { return a.data.data() + a.extent[0] * std::size_t(n - 1); }


int Atom_Offset(const Job_State& job, int ph) {
    int off = 0;
    for (int j = 1; j < ph; ++j) off += job.phase.phase[std::size_t(j - 1)].Nat;
    return off;
}

// A control file not written, or its previous text not kept, is named with
// the reason and fails the run: the refined values are not where the user
// looks. The run's other files are written all the same.
void Kvc_Written_Or_Report(Job_State& job) {
    auto& st = LTCX_String_Utilities::FindFMT_State;
    if (st.code <= 0) return;
    const int reasons = std::min(st.report_count, int(st.report.size()));
    for (int i = 1; i < reasons; ++i) WRITE_MESSAGE(job, Trim(st.report[std::size_t(i)]));
    FILE_NOT_WRITTEN(job, " => The refined values were not written to the control file" +
                              (reasons > 0 ? ": " + Trim(st.report[0]) : std::string()));
    // The error is told: the later steps read the state afresh.
    st.code = 0;
}

// A value that is not a number (or too wide for its field) in the control
// file would be read back as garbage or refused, whatever mode put it in the
// tables: such a run has no results, and like a diverged fit it leaves the
// user's file as it was and fails.
void Not_Finite_Stop(Job_State& job, int line) {
    WRITE_MESSAGE(job, " => The value to be written at line " + std::to_string(line) +
                           " of the control file is not a finite number");
    const Run_Channel* channel = job.run.files.Find(1);
    const std::string name = channel ? channel->Name() : Trim(job.shell.CODEFIL[0]) + ".kvc";
    STOP_WARNING(job, " => The values of the run are not finite numbers: the control file " + name +
                          " is kept and no results are written", true);
}

// The whole path of the control file's .old name where a control file
// stands there to be kept and that name is too long for its folder; blank
// else.
std::string Backup_Too_Long(const Job_State& job) {
    if (job.kvc.Kvc != 1) return {};
    const Run_Channel* channel = job.run.files.Find(1);
    const std::filesystem::path path =
        LTCX_Files::To_Path(channel ? channel->Name() : Trim(job.shell.CODEFIL[0]) + ".kvc");
    std::error_code ec;
    const std::filesystem::path old = LTCX_Files::Backup_Name(path);
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec)) || LTCX_Files::Name_Fits(old))
        return {};
    return LTCX_Files::Whole_Path(old.string());
}

// The control file is kept: so are the intensities its profile-matching
// phases read, and those of the run go beside them under ".new" (the kept
// file, run again, would start from the intensities of the end it did not
// take, and not go the way the end said).
void Keep_Matching_Files(Job_State& job) {
    bool matching = false;
    for (int ph = 1; ph <= std::min(job.kvc.Nph, NPHT); ++ph) matching = matching || Abs_Jbt(job, ph) == 2;
    if (!matching) return;
    job.run.CONTROL_FILE_KEPT = true;
    WRITE_MESSAGE(job, " The intensities of the profile-matching phases are saved beside their reflection files, "
                       "with the extension NEW after .hkl: the files the kept control file reads stay as they were");
}

// The control file that cannot be kept as its .old (`why` names both files
// and the reason): it is left as it was, and the refined values go to
// <job>.new, as a run that ended worse puts them; the screen and the
// listing say so.
void Values_To_New(Job_State& job, const std::string& why) {
    job.kvc.Kvc = 2;
    if (const int line = WRITE_KVC(job)) return Not_Finite_Stop(job, line);
    Kvc_Written_Or_Report(job);
    const std::string lines[] = {
        " W A R N I N G! ", " => " + why + ": the control file is left as it was",
        " Current parameters are saved in a file of extension NEW: " +
            LTCX_Files::Whole_Path(Trim(job.shell.CODEFIL[0]) + ".new")};
    for (const std::string& line : lines) {
        WRITE_MESSAGE(job, line);
        if (job.run.files.Is_Open(7)) job.run.files.Out(7) << line << '\n';
    }
    Keep_Matching_Files(job);
}

// Step 5: the control file written back, or to .new.
void Write_Control_File(Job_State& job) {
    // The figures of the last cycle go to the head of the file (the next
    // run compares its final Chi2 with this one).
    if (job.cycle.ICYCLE >= 1 && std::isfinite(job.cycle.CHI2) && job.cycle.CHI2 > 0.0f) {
        job.run.GLOBAL_CHI2 = job.cycle.CHI2;
        const auto& rb = job.cycle.phase_r.RBRAGG;
        auto& kept = job.kvc_frame.R_Bragg;
        for (std::size_t k = 0; k < std::min(rb.size(), kept.size()); ++k)
            if (std::isfinite(rb[k])) kept[k] = rb[k];
    }
    if (job.kvc.Kvc == 0) return;
    LTCX_String_Utilities::FindFMT_State.code = 0;
    if (Kvc_To_New(job)) {
        job.kvc.Kvc = 2;
        if (const int line = WRITE_KVC(job)) return Not_Finite_Stop(job, line);
        Kvc_Written_Or_Report(job);
        WRITE_MESSAGE(job, " W A R N I N G! ");
        WRITE_MESSAGE(job, " Current parameters not saved to the current KVC file: final(Chi2) > 1.2*initial(Chi2) ");
        WRITE_MESSAGE(job, " Current parameters are saved in a file of extension NEW ");
        Keep_Matching_Files(job);
    } else if (const std::string old = Backup_Too_Long(job); !old.empty()) {
        // The control file cannot be kept under its .old name before it is
        // replaced: it stays as it was, and the refined values go where a
        // run that ended worse puts them.
        const Run_Channel* channel = job.run.files.Find(1);
        const std::string kvc = channel ? channel->Name() : Trim(job.shell.CODEFIL[0]) + ".kvc";
        Values_To_New(job, "Cannot keep " + LTCX_Files::Whole_Path(kvc) + " as " + old + " (File name too long)");
    } else {
        if (const int line = WRITE_KVC(job)) return Not_Finite_Stop(job, line);
        // Nor where the copy cannot be made (a file-size limit, a quota, a
        // full disk): the run's values go to .new all the same.
        if (!job.run.KVC_NOT_KEPT.empty()) {
            LTCX_String_Utilities::FindFMT_State.code = 0;
            const std::string why = job.run.KVC_NOT_KEPT;  // the next write sets it anew
            return Values_To_New(job, why);
        }
        Kvc_Written_Or_Report(job);
    }
}

// Step 10.3: the magnetic CIF, the scene files and the distance files of each phase.
void Phase_Loop_A(Job_State& job) {
    const int nph = std::clamp(job.kvc.Nph, 0, NPHT);
    const std::string code = Trim(job.shell.CODEFIL[0]);
    std::vector<int> open_scene;
    for (int ph = 1; ph <= nph; ++ph) {
        const int jbt = Abs_Jbt(job, ph);
        const auto& pe = job.phase.phase[std::size_t(ph - 1)];
        const bool mgd = Magnetic_Group_Description(job, ph);
        if ((jbt == 1 || jbt == 5 || jbt == 10) && pe.Nvk <= 2 && !mgd) {
            bool failed = false;
            const auto v = Multcell_Vector(job.profile.phase[std::size_t(ph - 1)].Cell_Info, failed);
            if (failed)
                WRITE_MESSAGE(job, " => Warning: the MULTCELL multipliers of phase " + std::to_string(ph) +
                                       " cannot be read; 1 1 1 is used");
            GENERATE_P1_MCIF(job, ph, v ? v->data() : nullptr);
        } else if (mgd) {
            Export(job, &Export_Writers::WRITE_VESTA_FILE, "WRITE_VESTA_FILE", ph);
            Export(job, &Export_Writers::WRITE_MCIF, "WRITE_MCIF", code + std::to_string(ph) + ".mcif", ph);
        }
        if (pe.Jvi == 1 || pe.Jvi == 2) {
            WRITE_SCH(job, ph);
        } else if (jbt != 2 && jbt != 3) {
            int mode = (jbt == 10 || Jbt(job, ph) == -6) ? -10 : 0;
            bool needs_file = true;
            if (jbt == 1 || jbt == 5) {
                const int host = Magph_Host(job, ph);
                if (host != 0 && job.run.files.Is_Open(130 + host)) {
                    job.cycle_routines.GEN_KVW_FILE(job, ph, Atom_Offset(job, ph), job.run.files.Out(130 + host), host);
                    needs_file = false;
                } else {
                    mode = -1;
                }
            }
            if (needs_file) {
                const std::string name = code + std::to_string(ph) + ".kvw";
                if (Open_Run_Output(job, 130 + ph, name)) {
                    open_scene.push_back(130 + ph);
                    job.cycle_routines.GEN_KVW_FILE(job, ph, Atom_Offset(job, ph), job.run.files.Out(130 + ph), mode);
                }
            }
        }
        if (pe.Jdi == 3 || pe.Jdi == 4) WRITE_LCF_DISTANCES(job, ph);
    }
    for (int ch : open_scene) CLOSE_RUN_FILE(job, ch);
}

}  // namespace

bool RESCALE_BY_MONITOR(Job_State& job, int n) {
    const std::string name = Trim(job.shell.CODEFIL[std::size_t(n)]) + ".dat";
    std::ifstream in(LTCX_Files::To_Path(name));
    if (!in) {
        WRITE_MESSAGE(job, " => Error opening the data file for the count normalisation: " + name);
        return false;
    }
    std::string line;
    int line_no = 0;
    auto fail = [&](std::string_view what) {
        WRITE_MESSAGE(job, std::string(" => ") + std::string(what) + " in file " + name + ", line " +
                               std::to_string(line_no) + ": profile not rescaled");
        return false;
    };
    for (int k = 0; k < 4; ++k) {
        if (!LTCX_Lines::Get_Line(in, line)) return fail("Unexpected end of file");
        ++line_no;
    }
    if (!LTCX_Lines::Get_Line(in, line)) return fail("Unexpected end of file");
    ++line_no;
    std::array<float, 3> sse{};
    if (!Read_Free(line, std::span<float>(sse))) return fail("Unreadable start, step and end");
    if (sse[1] == 0.0f) return fail("Zero step");
    const int npts = job.setup.pattern[std::size_t(n - 1)].NPTS;
    const double count = double(sse[2] - sse[0]) / sse[1] + 1.5;
    if (!(count >= 1.0) || count > 1.0e9) return fail("Impossible number of points");
    const int want = std::min(int(count), npts);
    std::vector<float> monitor, counts;
    monitor.reserve(std::size_t(want));
    counts.reserve(std::size_t(want));
    while (int(monitor.size()) < want && LTCX_Lines::Get_Line(in, line)) {
        ++line_no;
        for (int f = 0; f < 5 && int(monitor.size()) < want; ++f) {
            const std::size_t at = std::size_t(f) * 16;
            if (at >= line.size()) break;
            double m = 0.0, c = 0.0;
            const std::string_view rec(line);
            if (!LTCX_Format::Read_Real_Field(rec.substr(at, 6), 0, m) ||
                !LTCX_Format::Read_Real_Field(rec.substr(std::min(rec.size(), at + 6), 10), 0, c))
                return fail("Unreadable counts");
            monitor.push_back(float(m));
            counts.push_back(float(c));
        }
    }
    if (monitor.empty()) return fail("No counts");
    double mean = 0.0;
    for (float m : monitor) mean += m;
    mean /= double(monitor.size());
    if (mean == 0.0) return fail("Mean monitor count 0");
    // The monitor counts stay in a work array: VAR keeps the variances the
    // powder CIF writes.
    float* y = Column(job.work.point.Y, n);
    float* yc = Column(job.work.point.YC, n);
    for (std::size_t i = 0; i < monitor.size(); ++i) {
        y[i] = counts[i];
        yc[i] = float(yc[i] * monitor[i] / mean);
    }
    return true;
}

namespace {

}  // namespace

// A reflection of a profile-matching phase as the end places it.
struct Matching_Peak {
    float x, h;
    Reflection_Identity id;
};

// Reflections of a profile-matching phase closer than half their width
// share one peak: the pattern determines their sum, not how it is split
// among them, which stays as the run started it (the shares of one peak
// are taken in the same ratio). Said once on the screen, each group in the
// listing, so that the intensities of such a group are read as its sum.
void Report_Shared_Peaks(Job_State& job, int ph, int n, std::vector<Matching_Peak>& peaks) {
    std::sort(peaks.begin(), peaks.end(), [](const Matching_Peak& a, const Matching_Peak& b) { return a.x < b.x; });
    std::ostream& out = job.run.Out(7);
    const auto label = [](const Reflection_Identity& id) {
        return "(" + std::to_string(id.h) + " " + std::to_string(id.k) + " " + std::to_string(id.l) + ")";
    };
    int groups = 0;
    for (std::size_t a = 0; a < peaks.size();) {
        std::size_t b = a + 1;
        while (b < peaks.size() && peaks[b].x - peaks[b - 1].x < 0.5f * std::min(peaks[b].h, peaks[b - 1].h)) ++b;
        if (b - a > 1) {
            if (groups++ == 0)
                out << "\n => Reflections of phase " << ph << " in pattern " << n
                    << " that share one peak (closer than half their width): the pattern determines the sum of "
                       "each group, not its split\n";
            std::string line = " =>  ";
            for (std::size_t k = a; k < b; ++k) line += (k > a ? (k + 1 == b ? " and " : ", ") : "") + label(peaks[k].id);
            out << line << " at " << LTCX_Format::Fmt_F(peaks[a].x, 9, 3) << '\n';
        }
        a = b;
    }
    if (groups > 0)
        WRITE_MESSAGE(job, " => Phase " + std::to_string(ph) + ", pattern " + std::to_string(n) + ": " +
                               std::to_string(groups) + (groups == 1 ? " group" : " groups") +
                               " of reflections share one peak (see the listing): their intensities are determined "
                               "as a sum, the split among them is that of the start");
}

void PHASE_REFLECTIONS_FINAL(Job_State& job, int n, int ph, const std::vector<float>& bgd, Profile_Shape_Tables& shapes,
                             std::ostream& out, const std::vector<float>* peaks) {
    const Pattern_Entry& pf = job.patt.pattern[std::size_t(n - 1)];
    auto& pe = job.phase.In_Pattern(ph, n);
    const auto& phase = job.phase.phase[std::size_t(ph - 1)];
    Write_Phase_Header(out, n, ph, phase.Name);
    if (std::abs(pe.Irf) == 4 || job.kvc.Cry == 4) {
        auto& rt = pf.Uni == 10 ? job.cycle_routines.RFACT_INTINT_LAUE : job.cycle_routines.RFACT_INTINT;
        if (rt) rt(job, n, ph, 1, 1);
        return;
    }
    float vS = 0.0f;
    if (std::abs(pf.Fou) == 6) {
        const int num = job.phase_params.number[Phase_Params::Index(ph, Phase_Params::Scale, n)];
        const float v = job.phase_params.value[Phase_Params::Index(ph, Phase_Params::Scale, n)];
        if (num > 0 && std::size_t(num) < job.work.param.SVALX.size() && v != 0.0f) {
            const float rs = job.work.param.SVALX(std::size_t(num)) / v;
            vS = rs * rs;
        }
        WRITE_MEM_DATA(job, ph, n);
    }
    if (pf.Res != 0) WRITE_MIC_HEAD(job, ph, n);
    WRITE_HKL_PHASE_HEAD(job, ph, n);

    Partition_Context c = Make_Partition_Context(job, ph, n, vS);
    if (peaks && int(peaks->size()) >= c.npts) c.peaks = peaks->data();
    const std::size_t k = Output_Tables::Index(ph, n);
    job.output.ETA_LIST[k] = job.phase_params.value[Phase_Params::Index(ph, Phase_Slot::Shape1, n)];
    int nref = 0;
    for (int j = 1; j <= NPHT; ++j) nref += job.data.NREF(j, n);
    nref = std::min(nref, job.dims.MaxREFLX);
    const int npr = pe.Npr, nvk = phase.Nvk, jbt = Jbt(job, ph);
    const Profile_Code& profile = Profile_Of(npr);
    const Listing_Layout layout = Choose_Layout(npr, nvk, jbt);
    auto& refl = job.work.refl;
    Phase_Sums sums;
    PROFILE_POINT pp;
    pp.IPH = ph;
    Reflection_Result res;
    Listing_Values lv;
    int admitted = 0;
    float hwg = 0.0f, hwl = 0.0f;
    std::vector<Matching_Peak> shared;
    const std::size_t bk_mag = std::size_t(std::max(0, job.dims.MaxPOINT - job.dims.MaxREFLX));
    for (int r = 1; r <= nref; ++r) {
        const std::int64_t code = refl.IREFS(std::size_t(r - 1), std::size_t(n - 1));
        const Reflection_Identity id = Unpack_IREFS(code);
        const int rph = code >= 0 ? id.phase : 8 + id.phase;
        if (rph != ph) continue;
        float x = 0.0f;
        if (!Reflection_Position(job, c, r, x)) {
            // A profile-matching reflection beyond the last point or in an
            // excluded region, its tails in the pattern: the next run reads
            // its intensity from the reflection file as it reads the
            // others' (without it, every run after the first lost these
            // tails, 0.993 against 1.05).
            if (std::abs(jbt) == 2) {
                Mixing_Values(job, ph, n, r, shapes, hwg, hwl);
                PARTITION_REFLECTION(job, c, bgd.data(), r, x, pp, shapes, res);
                WRITE_MATCHING_LINE(job, ph, n, r, res);
            }
            continue;
        }
        Mixing_Values(job, ph, n, r, shapes, hwg, hwl);
        PARTITION_REFLECTION(job, c, bgd.data(), r, x, pp, shapes, res);
        if (std::abs(jbt) == 2 && id.code == 1) shared.push_back({x, refl.REFS(std::size_t(r - 1), 0, std::size_t(n - 1)), id});
        Add_To_Phase_Sums(c, res, sums);
        WRITE_HKL_REFLECTION(job, ph, n, r, res);
        if (id.code == 2 && pf.Ioc < 2) continue;
        ++admitted;
        if (pf.Ioc == 0) continue;
        if ((admitted - 1) % 60 == 0) Write_Listing_Header(out, layout, pf.Uni);
        const std::size_t rr = std::size_t(r - 1), nn = std::size_t(n - 1);
        lv.number = admitted;
        lv.code = id.code;
        lv.h = id.h, lv.k = id.k, lv.l = id.l;
        lv.ivk = refl.IHKL(rr, nn);
        lv.mult = refl.MLT(rr, nn);
        lv.x0 = refl.REFS(rr, 1, nn);
        lv.d = refl.REFS(rr, 3, nn);
        lv.Icalc = res.Icalc, lv.Iobs = res.Iobs, lv.sigma = res.sIobs;
        lv.ff = refl.FF(rr, nn);
        lv.corr = refl.CORR(rr, nn);
        if (layout == Listing_Layout::A3 && pf.Uni != 1) lv.corr *= refl.REFS(rr, 2, nn);
        lv.tof_alpha = refl.REFS(rr, 4, nn);
        lv.tof_beta = refl.REFS(rr, 5, nn);
        lv.eta = job.output.ETA_LIST[k];
        lv.etar = job.output.ETAR_LIST[k];
        lv.hwg = hwg;
        lv.hwl = hwl;
        if (pf.Uni == 1 && !c.simulated && Serves(profile, Beam::Time_Of_Flight))
            lv.hwg = std::sqrt(std::fabs(5.5451775f * hwg));
        lv.hw = refl.REFS(rr, 0, nn);
        lv.hwr = refl.HALFL(rr, nn);
        if (profile.width == Width_Rule::Split) {
            lv.hwl = lv.hw;
            lv.hw = 0.5f * (lv.hw + lv.hwr);
        }
        const float* bk = Column(job.work.point.BK, n);
        const float fm2 = bk_mag + rr < job.work.point.BK.extent[0] ? bk[bk_mag + rr] : 0.0f;
        lv.Imag = c.scale * refl.REFS(rr, 2, nn) * lv.corr * (c.simulated ? 1.0f : res.N) * fm2;
        lv.H = {float(id.h), float(id.k), float(id.l)};
        const auto& kv = job.crystal.phase[std::size_t(ph - 1)].Kvec;
        if (nvk != 0 && lv.ivk > 0 && std::size_t(lv.ivk) <= kv.size())
            for (int j = 0; j < 3; ++j) lv.H[std::size_t(j)] += kv[std::size_t(lv.ivk - 1)][std::size_t(j)];
        Write_Listing_Line(out, layout, pf.Uni, lv);
        if (layout == Listing_Layout::A3 && pf.Uni == 1 && job.output.TOF_MARK[nn]) WRITE_TOF_IRF_REFLECTION(job, n, r, res.x);
        if (profile.width == Width_Rule::Tch && pf.Res != 0)
            WRITE_MIC_REFLECTION(job, ph, n, r, res.Icalc, res.Iobs);
        // The measured F2 beside the calculated one: FF Iobs / Icalc.
        if (std::abs(jbt) != 2) refl.FOBS(rr, nn) = res.N > 0.0f ? lv.ff * res.R / res.N : 0.0f;
    }
    PHASE_R_FACTORS_FINAL(job, ph, n, sums);
    WRITE_HKL_PHASE_END(job, ph, n);
    if (std::abs(jbt) == 2) Report_Shared_Peaks(job, ph, n, shared);
    if (std::abs(jbt) == 2) {
        CLOSE_RUN_FILE(job, 16);
        if (std::abs(phase.Jvi) == 11 || std::abs(phase.Jvi) == 12) WRITE_EXTRACTED_INT(job, ph, n);
    }
    if (pf.Res != 0) WRITE_MIC_SUMMARY(job, ph, n);
}

bool Kvc_To_New(const Job_State& job) {
    if (job.kvc.Kvc == 0 || job.kvc.Kvc == 2) return false;
    // The run is judged against its own first cycle: the Chi2 of the
    // control file's head may come from other data or another model (a
    // head of 0.1E+07 would let any end overwrite the file). Only a run
    // without a cycle falls back to the head's (1e8 without the line).
    const float first = job.cycle.CHI2_INITIAL;
    const float final_chi2 = job.cycle.CHI2, initial = first >= 1.0e-4f ? first : job.kvc_frame.Chi2_Read;
    // A diverged run must never feed NaN into the file the next run starts from.
    bool finite = std::isfinite(final_chi2);
    const int nref = job.codes.NUM_LSQ_PARAMS;
    for (int i = 1; finite && i <= nref && std::size_t(i) < job.work.param.VALX.size(); ++i)
        finite = std::isfinite(job.work.param.VALX(std::size_t(i)));
    if (!finite) return true;
    if (std::abs(job.kvc.Cry) >= 2 || !job.output.NO_SIMULATION || job.shell.SEQ_MODE == 1) return false;
    // The cycles' own verdict, which the end of the run says.
    if (job.cycle.ENDED_WORSE >= 0) return job.cycle.ENDED_WORSE == 1;
    return !(1.2f * initial > final_chi2);
}

void WRITE_REACHED_VALUES(Job_State& job) {
    if (job.kvc.Kvc == 0 || job.cycle.ICYCLE < 1) return;
    const int nref = job.codes.NUM_LSQ_PARAMS;
    for (int i = 1; i <= nref && std::size_t(i) < job.work.param.VALX.size(); ++i)
        if (!std::isfinite(job.work.param.VALX(std::size_t(i)))) {
            WRITE_MESSAGE(job, " => The values the cycles reached are not all finite numbers: they are not written");
            return;
        }
    // A profile-matching phase reads its intensities as this run did: the
    // reflection file of the end is not written.
    std::vector<std::pair<Phase_Pattern_Entry*, int>> matching;
    for (int n = 1; n <= job.dims.NumPATT; ++n)
        for (int ph = 1; ph <= std::min(job.kvc.Nph, NPHT); ++ph)
            if (Phase_Pattern_Entry& e = job.phase.In_Pattern(ph, n); Abs_Jbt(job, ph) == 2)
                matching.push_back({&e, std::exchange(e.Irf, e.Irf_Start)});
    const int kvc = std::exchange(job.kvc.Kvc, 2);
    LTCX_String_Utilities::FindFMT_State.code = 0;
    const int line = WRITE_KVC(job);
    job.kvc.Kvc = kvc;
    for (auto& [e, irf] : matching) e->Irf = irf;
    if (line != 0) {
        WRITE_MESSAGE(job, " => The value to be written at line " + std::to_string(line) +
                               " of the control file is not a finite number: the values reached are not written");
        return;
    }
    if (LTCX_String_Utilities::FindFMT_State.code > 0) return Kvc_Written_Or_Report(job);
    WRITE_MESSAGE(job, " => The control file is kept; the values the cycles reached are saved in " +
                           LTCX_Files::Whole_Path(Trim(job.shell.CODEFIL[0]) + ".new"));
}

std::optional<std::array<int, 3>> Multcell_Vector(std::string_view cell_info, bool& read_failed) {
    read_failed = false;
    std::string up(cell_info.substr(0, std::min<std::size_t>(80, cell_info.size())));
    LTCX_Ascii::To_Upper(up);
    const auto at = up.find("MULTCELL");
    if (at == std::string::npos) return std::nullopt;
    std::array<int, 3> v{1, 1, 1};
    if (!Read_Free(std::string_view(up).substr(at + 8), std::span<int>(v))) {
        read_failed = true;
        v = {1, 1, 1};
    }
    return v;
}

void EXPUT(Job_State& job, int nphases) {
    auto& o = job.output;
    const int npatt = std::min(job.dims.NumPATT, job.npatt);
    const int nph = std::clamp(std::min(job.kvc.Nph, nphases), 0, NPHT);
    // Step 1: the result tables of this job, and the per-run values.
    const int cols = job.npatt;
#pragma omp parallel for schedule(static) if (long(cols) * NPHT * 4 >= LTCX_Threads::Min_Parallel_Work) num_threads(LTCX_Threads::Threads_For(long(cols) * NPHT * 4))
    for (int n = 0; n < cols; ++n)
        for (int ph = 0; ph < NPHT; ++ph) {
            const std::size_t k = std::size_t(ph) + NPHT * std::size_t(n);
            o.RB[k] = o.CHI2I[k] = o.SUM_IOBS[k] = o.RF[k] = 0.0f;
        }
    std::fill(o.YMAX.begin(), o.YMAX.end(), 0.0f);
    std::fill(o.BMIN.begin(), o.BMIN.end(), 1.0e20f);
    std::fill(o.TOF_MARK.begin(), o.TOF_MARK.end(), false);
    o.ANOMALOUS = false;
    o.ANOMALOUS_REF = 0;
    o.NO_SIMULATION = true;
    // The atoms hold the parent positions until the mode writer of step 6.
    std::fill(o.MODE_POSITIONS_DISPLACED.begin(), o.MODE_POSITIONS_DISPLACED.end(), false);

    // Step 2.
    for (int n = 1; n <= npatt; ++n) {
        if (!Included(job, n)) continue;
        const Pattern_Entry& pf = job.patt.pattern[std::size_t(n - 1)];
        if (Simulated(pf)) o.NO_SIMULATION = false;
        const float z = job.globals.value[Pattern_Globals::Index(Global_Slot::Zero, n)] +
                        job.irf.pattern[std::size_t(n - 1)].Zero_i;
        if (pf.Ppl >= 2 && pf.Ppl <= 4) WRITE_BACKGROUND_FILES(job, n, z);
        if (pf.Anm == -1) {
            o.ANOMALOUS = true;
            o.ANOMALOUS_REF = n;
        }
    }
    // Step 3.
    if (o.ANOMALOUS)
        for (int n = 1; n <= npatt; ++n) {
            const int anm = job.patt.pattern[std::size_t(n - 1)].Anm;
            if (anm == 1) {
                WRITE_ANOMALOUS_DIFF_SGF(job, n, o.ANOMALOUS_REF);
                WRITE_MESSAGE(job, " Calculating Anomalous_Difference_Patterns ");
            } else if (anm == 2) {
                WRITE_ANOMALOUS_PRF(job, n, o.ANOMALOUS_REF);
                WRITE_MESSAGE(job, " Calculating Anomalous_Simulated_Difference_Patterns ");
            }
        }
    // Step 4.
    for (int ph = 1; ph <= nph; ++ph) {
        const int j = Abs_Jbt(job, ph);
        if (Jbt(job, ph) == 0 || j == 4 || j == 6 || j == 10) {
            // ATZ of the refined content for the weight fractions, unless the
            // control file gave the one to use, and the phase's occupancy
            // normalisation.
            float cell_mass = 0.0f, atz = 0.0f;
            WRITE_ATOM_MASSES(job, ph, cell_mass, atz);
            if (Atz_From_Atoms(job, ph)) job.phase.phase[std::size_t(ph - 1)].ATZ = atz;
            job.output.PN[std::size_t(ph - 1)] = job.setup.phase[std::size_t(ph - 1)].OccScale;
        }
    }
    // Step 5.
    Write_Control_File(job);
    if (job.run.files.Is_Open(1)) CLOSE_RUN_FILE(job, 1);
    // Step 6.
    bool first_mode = true;
    for (int ph = 1; ph <= nph; ++ph)
        if (Abs_Jbt(job, ph) == 6) {
            if (first_mode) Export(job, &Export_Writers::WRITE_SIMPLE_CIF, "WRITE_SIMPLE_CIF", Trim(job.shell.CODEFIL[0]) + "_parent.cif", 1);
            first_mode = false;
            WRITE_MODE_STRUCTURES(job, ph);
        }
    for (int ph = 1; ph <= nph; ++ph)
        if (job.phase.phase[std::size_t(ph - 1)].Domain_Set != 0) GEN_DOMAIN_KVW_FILES(job, ph);
    // Step 7.
    if (job.codes.NUM_LSQ_PARAMS >= 2 && job.kvc.Mat != 0) WRITE_CORRELATIONS(job);
    // Step 8: the calculated profiles with background.
    std::vector<std::vector<float>> background(std::size_t(std::max(npatt, 0))), peaks(background.size());
    for (int n = 1; n <= npatt; ++n) {
        if (!Included(job, n)) continue;
        Pattern_Entry& pf = job.patt.pattern[std::size_t(n - 1)];
        if (pf.Ipr == -1 && job.kvc.Cry == 0) WRITE_SPR(job, n);
        const int npts = job.setup.pattern[std::size_t(n - 1)].NPTS;
        auto& bg = background[std::size_t(n - 1)];
        bg.resize(std::size_t(std::max(npts, 0)));
        float* y = Column(job.work.point.Y, n);
        float* yc = Column(job.work.point.YC, n);
        const bool sim = Simulated(pf);
        peaks[std::size_t(n - 1)].assign(yc, yc + std::max(npts, 0));
        for (int i = 1; i <= npts; ++i) {
            const float b = BACKGROUND_AT_POINT(job, i, n);
            bg[std::size_t(i - 1)] = b;
            o.BMIN[std::size_t(n - 1)] = std::min(o.BMIN[std::size_t(n - 1)], b);
            yc[i - 1] += b;
            o.YMAX[std::size_t(n - 1)] = std::max({y[i - 1], yc[i - 1], o.YMAX[std::size_t(n - 1)]});
            if (sim) y[i - 1] = yc[i - 1];
        }
    }
    // Step 9.
    bool any_tof = false;
    for (int n = 1; n <= npatt; ++n) {
        const Pattern_Entry& pf = job.patt.pattern[std::size_t(n - 1)];
        if (Included(job, n) && pf.Res == 0 && pf.Uni == 1) o.TOF_MARK[std::size_t(n - 1)] = any_tof = true;
    }
    if (any_tof) WRITE_TOF_IRF_HEAD(job);

    // Step 10.
    Profile_Shape_Tables shapes(job.npatt);
    job.output.SHELX_ROWS.clear();
    std::ostream& out = job.run.files.Out(7);
    std::ostream& sum = job.run.files.Out(8);
    std::ostream& rpa = job.run.files.Out(2);
    for (int n = 1; n <= npatt; ++n) {
        if (!Included(job, n)) continue;
        Pattern_Entry& pf = job.patt.pattern[std::size_t(n - 1)];
        if (o.TOF_MARK[std::size_t(n - 1)]) WRITE_TOF_IRF_BANK(job, n);
        std::array<float, NPHT> W{}, sW{};
        WEIGHT_FRACTIONS(job, n, W, sW);
        Phase_Loop_A(job);
        // One Fourier file and one reflection file hold the phases of all
        // patterns: opened before the first pattern that needs them.
        if (pf.Fou != 0 && !job.run.files.Is_Open(9)) {
            const bool msf = std::abs(pf.Fou) == 6 && job.phase.In_Pattern(1, n).Jtyp == 2;
            OPEN_RUN_FILE(job, 7, n, 1, msf ? std::optional<std::string_view>(".msf") : std::nullopt);
        }
        if (pf.Hkl != 0 && pf.Hkl != 10 && !job.run.files.Is_Open(10)) OPEN_RUN_FILE(job, 8, n);
        if (job.kvc.Rpa == 2) OPEN_RUN_FILE(job, 9, n);
        // The SHELX file's HKLF line takes the scale of the reflection file,
        // known once its last line is in: written at step 11.
        if (std::abs(pf.Fou) > 2) Export(job, &Export_Writers::WRITE_OUTSIDE_PROGRAM_INPUTS, "WRITE_OUTSIDE_PROGRAM_INPUTS", n);
        if (job.kvc.Rpa == 2) WRITE_SAV_HEAD(job, n);
        for (int ph = 1; ph <= nph; ++ph) {
            if (job.codes.Phase_Excluded[std::size_t(ph - 1)] || job.phase.In_Pattern(ph, n).Contribution == 0) continue;
            if (std::abs(pf.Fou) == 6) WRITE_MEM_PREF(job, ph, n);
            if (Abs_Jbt(job, ph) == 2) OPEN_RUN_FILE(job, 10, n, ph);
            PHASE_REFLECTIONS_FINAL(job, n, ph, background[std::size_t(n - 1)], shapes, out, &peaks[std::size_t(n - 1)]);
        }
        if (job.kvc.Cry == 0 && pf.Int == 0) WRITE_BRAGG_BLOCK(job, n, W, sW, out, sum, rpa);
        if (job.kvc.Rpa == 2) {
            WRITE_SAV_END(job, n);
            CLOSE_RUN_FILE(job, 11);
        }
        if (std::abs(pf.Job) >= 2 && job.kvc.Dum != 0) WRITE_SIMULATED_NOISE(job, n);
        for (int ph = 1; ph <= nph; ++ph) {
            if (job.phase.In_Pattern(ph, n).Jtyp == 2 && n == 1 && (std::abs(pf.Fou) == 4 || std::abs(pf.Fou) == 6)) {
                WRITE_MESSAGE(job, " => Generating binary file with calculated electron or spin density ...");
                GEN_FOURIER_DENSITY(job, n, ph);
            }
            if (job.phase.phase[std::size_t(ph - 1)].Jdi != 0 && n == 1) Export(job, &Export_Writers::WRITE_ATM_FILE, "WRITE_ATM_FILE", ph);
        }
        if (job.kvc.Cry != 0) continue;
        if (job.shell.CALC_FILES && job.shell.SEQ_MODE == 1) WRITE_CALC_FILE(job, n);
        if (pf.Prf != 0 && pf.Int == 0) {
            if (pf.Ins == -11) RESCALE_BY_MONITOR(job, n);
            int nr = 0, nvk_total = 0;
            for (int j = 1; j <= NPHT; ++j) nr += job.data.NREF(j, n);
            for (int j = 1; j <= nph; ++j) nvk_total += job.phase.phase[std::size_t(j - 1)].Nvk;
            if (std::abs(pf.Prf) == 3) {
                OPEN_RUN_FILE(job, 11, n, 1);
                WRITE_PRF(job, job.run.files.Out(17), n, nr, nvk_total, o.BMIN[std::size_t(n - 1)],
                          o.YMAX[std::size_t(n - 1)]);
                CLOSE_RUN_FILE(job, 17);
            } else if (pf.Prf == 1 || pf.Prf == 2 || (pf.Prf >= 4 && pf.Prf <= 7)) {
                WRITE_OTHER_PROFILE_FILE(job, n, pf.Prf);
            }
        }
        if (pf.Ipr == 1) WRITE_PRF_OLD(job, n);
        for (int ph = 1; ph <= nph; ++ph) {
            const int irf = job.phase.In_Pattern(ph, n).Irf;
            if (job.stfac.phase[std::size_t(ph - 1)].Isy != 0 && irf <= 0 && irf != -4) WRITE_MSTF(job, n, ph);
        }
        if (o.TOF_MARK[std::size_t(n - 1)]) WRITE_TOF_IRF_END(job, n);
    }
    // Step 11.
    job.output.HKLF_SCALE = 1.0;
    if (job.run.files.Is_Open(9)) WRITE_SHELX_ROWS(job);
    job.output.SHELX_ROWS.clear();
    for (int ch : {9, 10})
        if (job.run.files.Is_Open(ch)) CLOSE_RUN_FILE(job, ch);
    for (int n = 1; n <= npatt; ++n)
        if (Included(job, n) && std::abs(job.patt.pattern[std::size_t(n - 1)].Fou) == 2) Export(job, &Export_Writers::WRITE_OUTSIDE_PROGRAM_INPUTS, "WRITE_OUTSIDE_PROGRAM_INPUTS", n);
    // Step 12.
    if (job.kvc.Cry == 0)
        for (int n = 1; n <= npatt; ++n) {
            const Pattern_Entry& pf = job.patt.pattern[std::size_t(n - 1)];
            if (pf.Int == 0 && std::abs(pf.Job) < 2 && job.codes.NUM_LSQ_PARAMS >= 1 && pf.Ana != 0) WRITE_ANALYSIS(job, n);
        }
    // Step 13.
    WRITE_PARAMETER_LISTING(job);
    // Step 14: the background stored explicitly.
    for (int n = 1; n <= npatt; ++n) {
        if (!Included(job, n)) continue;
        float* bk = Column(job.work.point.BK, n);
        const auto& bg = background[std::size_t(n - 1)];
        for (std::size_t i = 0; i < bg.size(); ++i) bk[i] = bg[i];
    }
    // Step 15: the CIF files. A CIF of the report's name that this program did
    // not write (the user's structure file, the one Phaseport started the
    // control file from) is kept as .old; a report of an earlier run is replaced.
    const int rpa_v = job.kvc.Rpa;
    if ((rpa_v == -1 || rpa_v == -4 || rpa_v == -5) && !job.phase.phase[0].Mag_Only) {
        job.output.POWDER_CIF_NAMES.clear();   // a powder CIF of this job's name starts anew
        Export(job, &Export_Writers::WRITE_VESTA_FILE, "WRITE_VESTA_FILE", 0);
        const std::string code = Trim(job.shell.CODEFIL[0]);
        auto report = [&](const std::string& name, int n) {
            const Export_Writers& x = job.entry_points.exports;
            if (!x.Is_Cif_Report || !x.WRITE_CIF_REPORT) Note_Pending(job, "WRITE_CIF_REPORT");
            else if (Keep_Users_File(job, name, x.Is_Cif_Report)) x.WRITE_CIF_REPORT(job, name, n);
        };
        auto data_name = [&](int n) { return Trim(job.shell.CODEFIL[std::size_t(n)]); };
        if (job.kvc.Cry != 0) {
            report(code + ".cif", 1);
        } else if (npatt == 1) {
            report((rpa_v == -1 ? code : data_name(1)) + ".cif", 1);
            if (job.patt.pattern[0].Int == 0) Export(job, &Export_Writers::WRITE_POWDER_CIF, "WRITE_POWDER_CIF", data_name(1) + "_prof.cif", 1);
        } else {
            for (int n = 1; n <= npatt; ++n) {
                if (job.patt.pattern[std::size_t(n - 1)].Int == 0)
                    Export(job, &Export_Writers::WRITE_POWDER_CIF, "WRITE_POWDER_CIF", data_name(n) + "_prof.cif", n);
                report((rpa_v == -1 ? code : data_name(n)) + "_" + std::to_string(n) + ".cif", n);
            }
        }
    }
    // Step 16.
    if (job.kvc.Rpa <= -2) WRITE_SEQUENTIAL_SUMMARY(job);
    // Step 17.
    if (job.kvc.Rpa > 0) rpa << std::string(80, '-') << '\n';
    // Step 18.
    for (int n = 1; n <= npatt; ++n) {
        if (job.patt.pattern[std::size_t(n - 1)].Ipr <= 1) continue;
        for (int ph = 1; ph <= nph; ++ph)
            if (job.phase.In_Pattern(ph, n).Contribution != 0)
                WRITE_PHASE_CONTRIBUTIONS(job, n, ph,
                                          Abs_Jbt(job, ph) == 10 && job.stfac.phase[std::size_t(ph - 1)].Isy == 2 ? -1 : 0);
    }
    // Step 19.
    WRITE_ARRAY_DIMENSIONS(job);
}

}  // namespace Korvel
