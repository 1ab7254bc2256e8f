// The profile block of a phase in a pattern: every model row reads into the
// slots its header names and writes back; the cell completion; the
// propagation vectors against their opposites.
#include "control_file/phase/profile_block.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "control_file/compare_states.hpp"
#include "control_file/kvc_frame.hpp"
#include "control_file/tests/described_lines.hpp"
#include "control_file/tests/kvc_text.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/free_format.hpp"
#include "state/code_numbering.hpp"
#include "state/fatal.hpp"
#include "state/job_state.hpp"
#include "state/kvc_frame.hpp"
#include "state/listed_reflections.hpp"
#include "state/message_hooks.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_codes.hpp"
#include "state/profile_tables.hpp"
#include "state/run_scalars.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/tests/recording.hpp"
#include "state/tests/temp_folder.hpp"
#include "state/vary_fix.hpp"
#include "state/work_arrays.hpp"
#include "symmetry/laue_point_group.hpp"
#include "symmetry/space_group_builder.hpp"

namespace Korvel {
namespace {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_String_Utilities::FindFMT_State;
using Testing::Report_Text;

struct Flags {
    const char* group = "P -1";
    int npr = 5, str = 0, strain = 0, size = 0, mods = 0, uni = 0, jbt = 0;
    int nvk = 0;
    std::string nvk_sign = "N";
    int npatt = 1;
};

std::unique_ptr<Job_State> Block_Job(const Flags& f) {
    auto job = std::make_unique<Job_State>();
    Testing::Record_Messages(*job);
    job->dims.NumPATT = f.npatt;
    job->kvc.Nph = 1;
    for (int n = 1; n <= f.npatt; ++n) {
        Phase_Pattern_Entry& e = job->phase.In_Pattern(1, n);
        e.Contribution = 1;
        e.Npr = f.npr;
        job->patt.pattern[std::size_t(n - 1)].Uni = f.uni;
        job->patt.pattern[std::size_t(n - 1)].Ratio_Sign = 0;
    }
    Phase_Entry& ph = job->phase.phase[0];
    ph.Str = f.str;
    ph.Sol = 1;
    ph.Nvk = f.nvk;
    ph.Nvk_Sign = f.nvk_sign;
    job->stfac.phase[0].Jbt = f.jbt;
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup(f.group, job->crystal.phase[0].SpG);
    return job;
}

// A profile-layout block up to the shift line's codes, then `tail`.
std::string Block_Text(const Flags& f, const std::string& cell, const std::string& tail, const std::string& after_po = "") {
    std::string s = "!-------> Profile Parameters for Pattern #  1\n";
    s += "  0.1234E-01  0.00000  0.50000  0.00000  0.00000  0.00000" + Fmt_I(f.strain, 8) + "\n";
    s += "     11.00     0.000     0.000     0.000     0.000     0.000\n";
    s += "   0.100000  -0.200000   0.300000   0.000000   0.050000   0.000000   0.000000" + Fmt_I(f.size, 5) + "\n";
    s += "      0.000      0.000      0.000      0.000      0.000      0.000      0.000\n";
    s += cell + "\n    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000\n";
    s += "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000\n     0.00     0.00     0.00     0.00     0.00     0.00\n";
    s += after_po;
    s += "   0.00000   0.00000   0.00000" + Fmt_I(f.mods, 8) + "\n      0.00      0.00      0.00\n";
    return s + tail;
}

bool Read_Text(Job_State& job, const std::string& text) {
    std::istringstream in(text);
    Kvc_Lines lines(in, "block.kvc");
    FindFMT_State = {};
    READ_KVC_PROFILE(job, lines, 1);
    return FindFMT_State.code == 0;
}

std::string Written(Job_State& job) {
    std::ostringstream out;
    WRITE_KVC_PROFILE(job, out, 1);
    return out.str();
}


float V(const Job_State& job, int k, int n = 1) { return job.phase_params.value[Phase_Params::Index(1, k, n)]; }
float C(const Job_State& job, int k, int n = 1) { return job.phase_params.code[Phase_Params::Index(1, k, n)]; }

const char* const Triclinic_Cell = "   5.100000   6.200000   7.300000  81.000000  97.000000 104.000000";

// Lines of a row: per line the count of values; value of slot k is k/100,
// its code 10k + 1, so a shifted column or slot shows.
std::string Row_Lines(const std::vector<std::pair<int, int>>& lines) {
    std::string s;
    for (auto [start, n] : lines) {
        std::string v, c;
        for (int k = start; k < start + n; ++k) {
            v += Fmt_F(k / 100.0, 12, 5);
            c += Fmt_F(10.0 * k + 1.0, 12, 2);
        }
        s += v + "\n" + c + "\n";
    }
    return s;
}

// Reads the block, checks every slot of the row, writes, reads again.
void Check_Row(const Flags& f, const std::vector<std::pair<int, int>>& lines, const std::string& what) {
    SCOPED_TRACE(what);
    auto a = Block_Job(f);
    ASSERT_TRUE(Read_Text(*a, Block_Text(f, Triclinic_Cell, Row_Lines(lines)))) << Report_Text();
    for (auto [start, n] : lines)
        for (int k = start; k < start + n; ++k) {
            EXPECT_NEAR(V(*a, k), k / 100.0, 1e-6) << "slot " << k;
            EXPECT_NEAR(C(*a, k), 10.0 * k + 1.0, 1e-3) << "slot " << k;
        }
    const std::string text = Written(*a);
    auto b = Block_Job(f);
    ASSERT_TRUE(Read_Text(*b, text)) << Report_Text() << text;
    EXPECT_EQ(Compare_Job_States(*a, *b), std::vector<std::string>{}) << text;
    EXPECT_TRUE(a->profile == b->profile) << text;
    EXPECT_EQ(Written(*b), text);
}

using Lines = std::vector<std::pair<int, int>>;

// The profile block's lines of parameters that its rows describe, in the
// layouts that show them: each value and code the writer puts under the
// line's head is the one its row holds, the reader takes it back there, and
// the comparison of two jobs names its slot where they differ. A block of
// those rows that no layout here shows fails by its name.
TEST(ProfileBlock, EveryDescribedLineIsReadWhereItIsWrittenAndCompared) {
    struct Case {
        int npr, uni, ph_shift, ratio_sign, strain = 0, irf = 0, size = 0, scale_factors = 0, ext_model = 0;
        int furth = 0;  // the further parameters of a rigid-body phase (Jbt 4)
    };
    // A block of profile parameters, with the phase's models beside them.
    const auto profile_block = [](Kvc_Block block) {
        return std::any_of(Kvc_Fields(block).begin(), Kvc_Fields(block).end(),
                           [](const Kvc_Field& f) { return f.holder == Kvc_Holder::Phase_Slot; });
    };
    std::set<Kvc_Block> found;
    // Size models 23 and 30 hold the Lorentzian size's slot on their own
    // lines (30: the generalised size): the widths line gives it as 0 there.
    for (const Case c : {Case{7, 0, 1, 1}, Case{5, 0, 0, 0, 9}, Case{11, 0, 0, 0}, Case{9, 1, 0, 0},
                         Case{13, 1, 0, 0}, Case{10, 1, 0, 0}, Case{5, 0, 0, 0, 0, 4, 0, 0, 1},
                         Case{5, 0, 0, 0, 0, 0, 23}, Case{9, 1, 0, 0, 0, 0, 23}, Case{5, 0, 0, 0, 0, 0, 30},
                         Case{5, 0, 0, 0, 0, 4, 0, 24, 3}, Case{5, 0, 0, 0, 0, 0, 0, 0, 0, 2}}) {
        SCOPED_TRACE("Npr " + std::to_string(c.npr) + ", Uni " + std::to_string(c.uni));
        Flags f;
        f.npr = c.npr, f.uni = c.uni, f.jbt = c.furth ? 4 : 0;
        const auto fresh = [&] {
            auto job = Block_Job(f);
            job->phase.phase[0].Furth = c.furth;
            job->phase.In_Pattern(1, 1).Ph_Shift = c.ph_shift;
            job->patt.pattern[0].Ratio_Sign = c.ratio_sign;
            job->phase.In_Pattern(1, 1).Irf = c.irf;
            return job;
        };
        auto a = fresh();
        a->profile.In_Pattern(1, 1).Cell = {5.1f, 6.2f, 7.3f, 90.0f, 90.0f, 90.0f};
        a->phase_params.value[Phase_Params::Index(1, Phase_Slot::U, 1)] = 0.01f;
        a->profile.phase[0].Strain_Model = c.strain;
        a->profile.phase[0].Size_Model = c.size;
        a->profile.In_Pattern(1, 1).Num_ScaleFact = c.scale_factors;
        a->crystal.phase[0].Ext_Model = c.ext_model;
        if (c.furth) a->profile.phase[0].TLS_Labels = {"T11_Grp1", "L22_Grp1"};
        // Every slot of the rows a value and a code of its own.
        for (Kvc_Block block : Kvc_Blocks) {
            if (!profile_block(block)) continue;
            for (const Kvc_Field& r : Kvc_Fields(block)) {
                if (r.holder != Kvc_Holder::Phase_Slot) continue;
                float* v = Kvc_Place(*a, r, 1, 1).real;
                float* code = r.code_place(Kvc_Records_In(*a, 1, 1)).real;
                *code = float(10 * (v - a->phase_params.value.data()) + 1);
                // The float nearest a value of four digits: the scale factors'
                // G form of four significant digits gives it back.
                *v = float(0.5 + 0.001 * double(*code));
            }
        }
        // A shape without a parameter in slot 17 takes it as 0 whatever the line says; the
        // layout of scale factors refines no cell.
        if (!Profile_Of(c.npr).shape1) a->phase_params.value[Phase_Params::Index(1, Phase_Slot::Shape1, 1)] = 0.0f;
        if (c.irf == 4)
            for (int n = Phase_Slot::Cell_A; n <= Phase_Slot::Cell_F; ++n) a->phase_params.code[Phase_Params::Index(1, n, 1)] = 0.0f;
        const std::string text = Written(*a);
        auto b = fresh();
        ASSERT_TRUE(Read_Text(*b, text)) << Report_Text() << text;
        for (Kvc_Block block : Kvc_Blocks) {
            if (!profile_block(block)) continue;
            const std::vector<std::string> lines = Testing::Lines_Under(text, Kvc_Head(block, Kvc_Line::Whole), 2);
            if (lines.size() != 2) continue;
            found.insert(block);
            const std::string where(Kvc_Block_Of(block).line);
            const Kvc_Held held = Kvc_Records_In(std::as_const(*b), 1, 1);
            Testing::Expect_Numbers(block, lines[0], 0, Testing::Numbers_Of(block, Kvc_Line::Whole, held), where);
            Testing::Expect_Numbers(block, lines[1], 0, Testing::Numbers_Of(block, Kvc_Line::Whole, held, true), where);
            const Kvc_Held held_a = Kvc_Records_In(std::as_const(*a), 1, 1);
            for (const Kvc_Field& r : Kvc_Fields(block)) {
                if (r.type == Kvc_Type::Text) {
                    EXPECT_EQ(r.Held_Word(held), r.Held_Word(held_a)) << where << ", " << r.name;
                } else {
                    EXPECT_EQ(r.Held(held), r.Held(held_a)) << where << ", " << r.name;
                }
                if (r.Coded()) {
                    EXPECT_EQ(r.code_held(held), r.code_held(held_a)) << where << ", " << r.name;
                }
            }
            auto again = fresh();
            ASSERT_TRUE(Read_Text(*again, text));
            ASSERT_TRUE(Compare_Job_States(*again, *b).empty());
            for (const Kvc_Field& r : Kvc_Fields(block))
                for (bool code : {false, true}) {
                    if (code && !r.Coded()) continue;
                    const std::optional<Testing::Stepped_Value> step =
                        code ? std::optional<Testing::Stepped_Value>(std::in_place,
                                                                     r.code_place(Kvc_Records_In(*b, 1, 1)))
                             : std::optional<Testing::Stepped_Value>(std::in_place, *b, r, 1, 1);
                    const std::vector<std::string> diff = Compare_Job_States(*again, *b);
                    // A profile parameter by its slot, a model of the phase by its row's name, an
                    // entry of a line a parameter by its table.
                    const auto named = [&](const std::string& d) {
                        if (r.holder == Kvc_Holder::Phase_Slot)
                            return d.rfind(code ? "phase_params.code[" : "phase_params.value[", 0) == 0;
                        if (Kvc_Block_Of(block).entries) return d.rfind("profile.phase", 0) == 0;
                        return d.find("." + std::string(r.name) + ":") != std::string::npos;
                    };
                    EXPECT_TRUE(std::any_of(diff.begin(), diff.end(), named)) << where << ", " << r.name << " "
                                                                              << ::testing::PrintToString(diff);
                }
        }
    }
    for (Kvc_Block block : Kvc_Blocks)
        if (profile_block(block)) {
            EXPECT_TRUE(found.count(block)) << Kvc_Block_Of(block).line << " stands in no layout";
        }
}

// The lines of the Laue-class tables (peak shifts, strains, sizes) and of
// the twelve general strains by their rows, for every model a table has
// lines for: the writer puts under each line's header (or after the line
// before, for a line without one) the values and codes of the rows it writes and no more, a
// row read but not written reads back as 0, and the comparison of two jobs
// names the slot of every row where they differ.
TEST(ProfileBlock, EveryLaueClassLineIsWrittenAsItsRowsAndCompared) {
    struct Model {
        int mods = 0, str = 0, strain = 0, size = 0;
    };
    std::vector<Model> models;
    std::set<const Kvc_Field*> compared;  // a line shared by models is stepped once
    for (int m = 101; m <= 114; ++m) models.push_back({.mods = m});
    models.push_back({.mods = -102});
    for (int str : {1, 4})
        for (int m = -2; m <= 14; ++m)
            if (m != -1) models.push_back({.str = str, .strain = m});
    // The twelve general strains: without a strain model, and those Str 3
    // adds whatever the model.
    for (Model m : {Model{.str = -1}, Model{.str = 3}, Model{.str = 3, .strain = 5}}) models.push_back(m);
    for (int m = 15; m <= 23; ++m) models.push_back({.size = m});
    for (const Model& m : models) {
        const std::string what = "ModS " + std::to_string(m.mods) + ", Str " + std::to_string(m.str) +
                                 ", Strain-Model " + std::to_string(m.strain) + ", Size-Model " +
                                 std::to_string(m.size);
        SCOPED_TRACE(what);
        Flags f;
        f.mods = m.mods, f.str = m.str, f.strain = m.strain, f.size = m.size;
        std::vector<Param_Line> lines;
        for (auto row : {Shift_Row(m.mods), Strain_Row(m.str, m.strain), Size_Row(m.size)})
            lines.insert(lines.end(), row.begin(), row.end());
        ASSERT_FALSE(lines.empty());
        auto a = Block_Job(f);
        a->profile.phase[0].ModS = m.mods, a->profile.phase[0].Strain_Model = m.strain,
        a->profile.phase[0].Size_Model = m.size;
        a->profile.In_Pattern(1, 1).Cell = {5.1f, 6.2f, 7.3f, 81.0f, 97.0f, 104.0f};
        a->phase_params.value[Phase_Params::Index(1, Phase_Slot::U, 1)] = 0.01f;
        for (const Param_Line& l : lines)
            for (const Kvc_Field& r : l.line.rows) {
                const Kvc_Records at = Kvc_Records_In(*a, 1, 1, l.start);
                float* v = r.place(at).real;
                *r.code_place(at).real = float(10 * (v - a->phase_params.value.data()) + 1);
                *v = float(0.5 + 0.001 * double(v - a->phase_params.value.data()));
            }
        const std::string text = Written(*a);
        auto b = Block_Job(f);
        ASSERT_TRUE(Read_Text(*b, text)) << Report_Text() << text;
        // Each line under its header, or right after the line before it.
        std::vector<std::string> text_lines;
        std::istringstream text_in(text);
        for (std::string line; std::getline(text_in, line);) text_lines.push_back(line);
        std::size_t at = 0;
        for (const Param_Line& l : lines) {
            if (!l.Header().empty()) {
                while (at < text_lines.size() && text_lines[at] != l.Header()) ++at;
                ++at;
            }
            ASSERT_LE(at + 2, text_lines.size()) << l.Header() << "\n" << text;
            const std::vector<std::string> under{text_lines[at], text_lines[at + 1]};
            at += 2;
            const std::vector<std::string> values = Testing::Words(under[0]),
                                           codes = Testing::Words(under[1]);
            ASSERT_EQ(values.size(), std::size_t(l.Names())) << under[0];
            ASSERT_EQ(codes.size(), std::size_t(l.Names())) << under[1];
            const Kvc_Held held = Kvc_Records_In(std::as_const(*b), 1, 1, l.start),
                           held_a = Kvc_Records_In(std::as_const(*a), 1, 1, l.start);
            for (std::size_t i = 0; i < l.line.rows.size(); ++i) {
                const Kvc_Field& r = l.line.rows[i];
                if (i < values.size()) {
                    EXPECT_EQ(std::stof(values[i]), float(r.Held(held_a))) << r.name;
                    EXPECT_EQ(std::stof(codes[i]), float(r.code_held(held_a))) << r.name;
                    EXPECT_EQ(r.Held(held), r.Held(held_a)) << r.name;
                } else {
                    EXPECT_EQ(r.Held(held), 0.0) << r.name << " of " << l.Header();
                    EXPECT_EQ(r.code_held(held), 0.0) << r.name << " of " << l.Header();
                }
            }
        }
        auto again = Block_Job(f);
        ASSERT_TRUE(Read_Text(*again, text));
        ASSERT_TRUE(Compare_Job_States(*again, *b).empty());
        for (const Param_Line& l : lines)
            for (const Kvc_Field& r : l.line.rows)
                for (bool code : {false, true}) {
                    if (!code && !compared.insert(&r).second) break;
                    const Kvc_Records at = Kvc_Records_In(*b, 1, 1, l.start);
                    const Testing::Stepped_Value step(code ? r.code_place(at) : r.place(at));
                    const std::vector<std::string> diff = Compare_Job_States(*again, *b);
                    const std::size_t slot = std::size_t(r.place(at).real - b->phase_params.value.data());
                    const std::string named =
                        std::string(code ? "phase_params.code[" : "phase_params.value[") +
                        std::to_string(slot + 1) + "]";
                    EXPECT_TRUE(std::any_of(diff.begin(), diff.end(),
                                            [&](const std::string& d) { return d.rfind(named, 0) == 0; }))
                        << l.Header() << ", " << r.name << " " << ::testing::PrintToString(diff);
                }
    }
}

TEST(ProfileBlock, EveryPeakShiftRowReadsIntoItsSlotsAndWritesBack) {
    struct Row { int mods; Lines lines; };
    const Row rows[] = {
        {101, {{64, 6}, {70, 5}, {75, 5}, {80, 5}}}, {102, {{64, 4}, {70, 5}, {75, 4}}}, {-102, {{64, 4}, {70, 5}, {75, 4}}},
        {103, {{64, 3}, {70, 6}}}, {104, {{64, 2}, {70, 4}}}, {105, {{64, 2}, {70, 4}}}, {106, {{64, 2}, {70, 4}}},
        {107, {{64, 2}, {70, 4}}}, {108, {{64, 2}, {70, 3}}}, {109, {{64, 2}, {70, 3}}}, {110, {{64, 2}, {70, 3}}},
        {111, {{64, 2}, {70, 3}}}, {112, {{64, 2}, {70, 3}}}, {113, {{64, 1}, {70, 2}}}, {114, {{64, 1}, {70, 2}}},
    };
    for (const Row& r : rows) {
        Flags f;
        f.mods = r.mods;
        Check_Row(f, r.lines, "ModS " + std::to_string(r.mods));
    }
    Flags f;
    f.mods = -102;
    auto job = Block_Job(f);
    ASSERT_TRUE(Read_Text(*job, Block_Text(f, Triclinic_Cell, Row_Lines(Lines{{64, 4}, {70, 5}, {75, 4}}))));
    EXPECT_NE(Written(*job).find("!   D4_022      D4_112      D4_310      D4_130\n"), std::string::npos);
}

TEST(ProfileBlock, ShiftAxisAndShiftConditions) {
    Flags f;
    f.mods = -3;
    std::string tail;
    for (int i = 1; i <= 3; ++i)
        tail += "  " + std::to_string(i) + " 0 1 2 " + std::to_string(i - 1) + "  " + Fmt_F(0.1 * i, 8, 3) + "  " +
                std::to_string(10 * (63 + i) + 1) + ".0\n";
    auto a = Block_Job(f);
    ASSERT_TRUE(Read_Text(*a, Block_Text(f, Triclinic_Cell, tail))) << Report_Text();
    EXPECT_EQ(a->profile.phase[0].Shift_Cond[2], (std::array<int, 5>{3, 0, 1, 2, 2}));
    EXPECT_NEAR(V(*a, 66), 0.3, 1e-6);
    EXPECT_EQ(C(*a, 66), 661.0f);
    auto b = Block_Job(f);
    ASSERT_TRUE(Read_Text(*b, Written(*a))) << Report_Text();
    EXPECT_TRUE(a->profile == b->profile);
    EXPECT_TRUE(a->phase_params == b->phase_params);

    f.mods = -11;
    auto c = Block_Job(f);
    EXPECT_FALSE(Read_Text(*c, Block_Text(f, Triclinic_Cell, tail)));
    EXPECT_EQ(FindFMT_State.code, 100);
    EXPECT_EQ(std::string(LTCX_Text::Trimmed(FindFMT_State.report[0])), " Too many shift conditions!");
}

TEST(ProfileBlock, EveryStrainRowOfBothKindsReadsIntoItsSlotsAndWritesBack) {
    struct Row { int str, model; Lines lines; };
    const Row rows[] = {
        {1, 1, {{18, 5}, {23, 5}, {28, 5}}}, {1, 2, {{18, 5}, {23, 4}}}, {1, -2, {{18, 5}, {23, 4}}}, {1, 3, {{18, 6}}},
        {1, 4, {{18, 4}}}, {1, 5, {{18, 4}}}, {1, 6, {{18, 4}}}, {1, 7, {{18, 4}}}, {1, 8, {{18, 3}}}, {1, 9, {{18, 3}}},
        {1, 10, {{18, 3}}}, {1, 11, {{18, 3}}}, {1, 12, {{18, 3}}}, {1, 13, {{18, 2}}}, {-1, 14, {{18, 2}}},
        {4, 1, {{18, 5}, {23, 1}}}, {4, 2, {{18, 5}, {23, 4}}}, {4, -2, {{18, 5}, {23, 4}}}, {4, 3, {{18, 6}}},
        {4, 4, {{18, 4}, {22, 4}}}, {4, 5, {{18, 4}, {22, 2}}}, {4, 6, {{18, 4}, {22, 1}}}, {4, 7, {{18, 4}, {22, 3}}},
        {4, 8, {{18, 4}, {22, 1}}}, {4, 9, {{18, 4}, {22, 3}}}, {4, 10, {{18, 4}, {22, 3}}}, {4, 11, {{18, 4}, {22, 2}}},
        {4, 12, {{18, 4}, {22, 1}}}, {4, 13, {{18, 5}}}, {4, 14, {{18, 4}}},
    };
    for (const Row& r : rows) {
        Flags f;
        f.str = r.str;
        f.strain = r.model;
        // Str -1 has the generalised size (slots 51 to 56) before the row.
        Lines lines = r.lines;
        if (r.str == -1) lines.insert(lines.begin(), {51, 6});
        Check_Row(f, lines, "Str " + std::to_string(r.str) + " Strain-Model " + std::to_string(r.model));
    }
}

TEST(ProfileBlock, EverySizeRowReadsIntoItsSlotsAndWritesBack) {
    struct Row { int model; Lines lines; };
    const Row rows[] = {
        {15, {{51, 6}, {57, 3}}}, {-16, {{51, 6}, {57, 1}}}, {17, {{51, 5}}}, {18, {{51, 6}}}, {19, {{51, 6}}},
        {20, {{51, 5}}},          {21, {{51, 6}, {57, 2}}},  {-22, {{51, 6}}},
        // Beyond the harmonics: one six-value row, read and written alike.
        {23, {{51, 6}}}, {-40, {{51, 6}}},
    };
    for (const Row& r : rows) {
        Flags f;
        f.size = r.model;
        Check_Row(f, r.lines, "Size-Model " + std::to_string(r.model));
    }
    // The generalised size of Size-Model 30 and the twelve strains of Str 3.
    Flags f;
    f.str = 3;
    f.size = 30;
    Check_Row(f, {{51, 6}, {51, 6}, {21, 6}, {27, 6}}, "Str 3 Size-Model 30");
}

TEST(ProfileBlock, StrainLinesOfStrZeroAndTheLorentzianLine) {
    Flags f;
    f.strain = 9;
    Check_Row(f, {{21, 5}}, "five additional strains");
    f.str = 1;
    f.strain = 0;
    Check_Row(f, {{21, 6}, {27, 6}}, "twelve general strains");
    // Platelet and axial vectors, a selective size model.
    f = {};
    f.size = -2;
    f.strain = 7;
    const std::string tail =
        "  1  0  0      1.00   0.00   0.00   2.00   1.00     0.01500    511.000\n"
        "  0  0  0      0.00   0.00   0.00   1.00   0.00     0.02500      0.000\n"
        "  0.1000  0.2000  0.3000             Axial vector for microstrains\n";
    auto a = Block_Job(f);
    ASSERT_TRUE(Read_Text(*a, Block_Text(f, Triclinic_Cell, tail))) << Report_Text();
    const auto& pe = a->profile.phase[0];
    EXPECT_EQ(pe.Size_Zero_Count, 1);
    EXPECT_EQ(pe.Size_Sign[0], (std::array<int, 3>{1, 0, 0}));
    EXPECT_FLOAT_EQ(pe.Size_Cond[0][3], 2.0f);
    EXPECT_FLOAT_EQ(V(*a, 52), 0.025f);
    EXPECT_FLOAT_EQ(pe.Axial[2], 0.3f);
    auto b = Block_Job(f);
    ASSERT_TRUE(Read_Text(*b, Written(*a))) << Report_Text();
    EXPECT_TRUE(a->profile == b->profile);
    EXPECT_TRUE(a->phase_params == b->phase_params);
}

TEST(ProfileBlock, ZeroWidthsWithoutResolutionFileStopTheReading) {
    Flags f;
    std::string text = Block_Text(f, Triclinic_Cell, "");
    const std::string widths = "   0.100000  -0.200000   0.300000   0.000000   0.050000   0.000000   0.000000";
    text.replace(text.find(widths), widths.size(), std::string(widths.size(), ' ').replace(3, 3, "0.0"));
    auto a = Block_Job(f);
    EXPECT_FALSE(Read_Text(*a, text));
    EXPECT_EQ(FindFMT_State.code, 100);
    EXPECT_EQ(std::string(LTCX_Text::Trimmed(FindFMT_State.report[0])),
              " Zero half-width parameters for phase 1 and NO resolution-file provided!");
    auto b = Block_Job(f);
    b->patt.pattern[0].Res = 1;
    EXPECT_TRUE(Read_Text(*b, text)) << Report_Text();
}

// The cell's line given twice puts the cell where its codes stand and
// shifts every later line: refused at the repeated line, in the profile
// layout and in the single-crystal (scale) layout alike.
TEST(ProfileBlock, TheCellLineGivenTwiceIsRefusedAtTheRepeat) {
    Flags f;
    std::string text = Block_Text(f, Triclinic_Cell, "");
    const std::size_t p = text.find(Triclinic_Cell);
    ASSERT_NE(p, std::string::npos);
    text.insert(p + std::string(Triclinic_Cell).size(), std::string("\n") + Triclinic_Cell);
    auto a = Block_Job(f);
    EXPECT_FALSE(Read_Text(*a, text));
    EXPECT_EQ(std::string(LTCX_Text::Trimmed(FindFMT_State.report[0])),
              " => The cell's line is given twice: the line of its codes repeats it (phase 1, pattern 1)");
    EXPECT_EQ(FindFMT_State.line_count, 7);
}

// Squared lengths 1/d^2 of [1 2 3], [0 1 1], [2 -1 0], [1 0 -1] and the
// reciprocal metric, from gemmi (UnitCell.calculate_1_d2 and the
// reciprocal cell) for the two cells.
TEST(ProfileBlock, CellCompletionGivesTheReciprocalMetricAndSquaredLengths) {
    struct Case {
        const char* group;
        const char* cell;
        std::array<double, 4> d2;     // platelet, axial, shift axis, preferred orientation
        std::array<double, 6> metric; // GR11 GR22 GR33 2GR23 2GR13 2GR12
    };
    const Case cases[] = {
        {"P -1", Triclinic_Cell,
         {0.33695889141, 0.04134997895, 0.16179942492, 0.05558537772},
         {0.04115312, 0.02812039, 0.01938500, -0.00615541, 0.00495274, 0.01546672}},
        {"P 1 2/m 1", "   5.100000   6.200000   7.300000  90.000000  97.000000  90.000000",
         {0.33445462957, 0.04506272069, 0.18212007349, 0.05142899292},
         {0.03902638, 0.02601457, 0.01904815, 0.0, 0.00664554, 0.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        Flags f;
        f.group = c.group;
        f.size = 1;
        f.strain = 7;
        f.mods = 1;
        auto job = Block_Job(f);
        job->phase.In_Pattern(1, 1).Pr = {1, 0, -1};
        const std::string tail = "  2.0000 -1.0000  0.0000\n  1.0000  2.0000  3.0000\n  0.0000  1.0000  1.0000\n";
        // Shift axis first (after the shift line), then the platelet, then the axial vector.
        ASSERT_TRUE(Read_Text(*job, Block_Text(f, c.cell, tail))) << Report_Text();
        const auto& pe = job->profile.phase[0];
        EXPECT_NEAR(pe.Platelet[3], c.d2[0], 1e-6);
        EXPECT_NEAR(pe.Axial[3], c.d2[1], 1e-6);
        EXPECT_NEAR(pe.Shift_Axis[3], c.d2[2], 1e-6);
        EXPECT_NEAR(job->profile.In_Pattern(1, 1).Pr_Length, c.d2[3], 1e-6);
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(V(*job, 6 + i), c.metric[std::size_t(i)], 1e-6) << "slot " << 6 + i;
    }
}

TEST(ProfileBlock, CubicCellIsConstrainedInTheCellTable) {
    Flags f;
    f.group = "F m -3 m";
    auto job = Block_Job(f);
    ASSERT_TRUE(Read_Text(*job, Block_Text(f, "   4.000000   4.100000   4.200000  90.000000  90.000000  90.000000  #cubic", "")));
    const auto& cell = job->profile.In_Pattern(1, 1).Cell;
    EXPECT_EQ(cell, (std::array<float, 6>{4, 4, 4, 90, 90, 90}));
    EXPECT_NEAR(V(*job, 7), 1.0 / 16.0, 1e-7);
    EXPECT_EQ(job->profile.phase[0].Cell_Info, "#cubic");
    EXPECT_NE(Written(*job).find("   4.000000   4.000000   4.000000  90.000000  90.000000  90.000000   #cubic\n"),
              std::string::npos);
}

// An R symbol that leaves its axes open takes those of the phase's cell:
// rhombohedral axes rebuild the group on the primitive cell, any other cell
// keeps hexagonal axes. A cell its group does not allow is completed as the
// group wants, and said.
TEST(ProfileBlock, RSymbolsTakeTheirAxesFromTheCellAndForbiddenCellsAreSaid) {
    struct Case {
        const char* group;
        const char* cell;
        int multip;
        bool warned;
    };
    for (const Case& c :
         {Case{"R -3 c", "   5.674300   5.674300   5.674300  48.187000  48.187000  48.187000", 12, false},
          Case{"R -3 c", "   4.632800   4.632800  15.012900  90.000000  90.000000 120.000000", 36, false},
          Case{"R -3 c", "   5.000000   5.000000   5.000000  90.000000  90.000000  90.000000", 36, true},
          Case{"R -3 c:R", "   5.674300   5.674300   5.674300  48.187000  48.187000  48.187000", 12, false},
          Case{"P 42/m n m", "   4.593700   4.593700   2.958700  90.000000  90.000000 120.000000", 16, true}}) {
        SCOPED_TRACE(std::string(c.group) + c.cell);
        Flags f;
        f.group = c.group;
        auto job = Block_Job(f);
        Recording_Hooks* hooks = Testing::Record_Messages(*job);
        job->phase.phase[0].SpaceGroup_Symbol = c.group;
        const bool read = Read_Text(*job, Block_Text(f, c.cell, ""));
        ASSERT_TRUE(read) << Report_Text();
        EXPECT_EQ(job->crystal.phase[0].SpG.Multiplicity, c.multip);
        EXPECT_EQ(job->phase.phase[0].SpaceGroup_Symbol, c.group);  // written back as the file has it
        bool warned = false;
        for (const std::string& m : hooks->messages)
            warned |= m.find("Warning!! The cell of phase 1 (block.kvc, line 6:") != std::string::npos &&
                      m.find("is not one its group " + std::string(c.group) + " allows: it is used as") !=
                          std::string::npos &&
                      m.find(c.multip == 16 ? "   120.000) is" : "    90.000) is") != std::string::npos &&
                      m.ends_with(c.multip == 16 ? "    90.000    90.000    90.000" : "    90.000    90.000   120.000");
        EXPECT_EQ(warned, c.warned) << (hooks->messages.empty() ? std::string("no message") : hooks->messages[0]);
    }
}

// k against -k for a magnetic phase: an equivalent vector needs no chiral
// block; a single vector that is not needs Nvk -1, and then the block is read.
TEST(ProfileBlock, PropagationVectorsAgainstTheirOpposites) {
    struct Case { const char* group; float kx; const char* sign; int code; bool chiral; };
    const Case cases[] = {
        {"P m m m", 0.5f, "N", 0, false}, {"I m m m", 0.5f, "N", -2, false}, {"F m m m", 0.5f, "N", -2, false},
        {"I m m m", 0.5f, "Y", 0, true},  {"F m m m", 0.5f, "Y", 0, true},   {"P m m m", 1.0f / 3.0f, "N", -2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.group) + " " + c.sign + " " + std::to_string(c.kx));
        Flags f;
        f.group = c.group;
        f.jbt = 1;
        f.nvk = 1;
        f.nvk_sign = c.sign;
        f.npatt = 2;
        f.mods = 0;
        auto job = Block_Job(f);
        job->phase.In_Pattern(1, 2).Contribution = 0;
        job->phase.In_Pattern(1, 2).Irf = 0;
        const std::string tail = Fmt_F(c.kx, 12, 7) + "  0.0  0.0\n  0.0 0.0 0.0\n! Chiral fraction + code\n  0.30  0.0\n"
                                 "  0.40  81.0\n! next reader\n";
        const bool ok = Read_Text(*job, Block_Text(f, "   5.0 6.0 7.0 90.0 90.0 90.0", tail));
        EXPECT_EQ(FindFMT_State.code, c.code) << Report_Text();
        if (c.code == -2) {
            EXPECT_EQ(std::string(LTCX_Text::Trimmed(FindFMT_State.report[0])),
                      "  K is not equivalent to -K and you have provided only a single vector: put Nvk=-1!");
            continue;
        }
        ASSERT_TRUE(ok);
        EXPECT_EQ(job->profile.phase[0].Nonequiv, c.chiral ? -1 : 0);
        EXPECT_FLOAT_EQ(V(*job, 39, 2), c.chiral ? 0.4f : 0.0f);
        EXPECT_FLOAT_EQ(C(*job, 39, 2), c.chiral ? 81.0f : 0.0f);
        // Irf 0 becomes -1 in every pattern, contributing or not.
        EXPECT_EQ(job->phase.In_Pattern(1, 1).Irf, -1);
        EXPECT_EQ(job->phase.In_Pattern(1, 2).Irf, -1);
    }
}

}  // namespace
}  // namespace Korvel

namespace Korvel {
namespace {

// Two vectors of a magnetic phase, one not equivalent to its opposite: the
// chiral block (one line per pattern of the run) reads and writes back.
TEST(ProfileBlock, TwoPropagationVectorsWithTheChiralBlockWriteBack) {
    Flags f;
    f.group = "P m m m";
    f.jbt = 1;
    f.nvk = 2;
    f.npatt = 2;
    auto a = Block_Job(f);
    a->phase.In_Pattern(1, 2).Contribution = 0;
    const std::string tail =
        "   0.5000000   0.0000000   0.0000000          Propagation Vector  1\n    0.000000    0.000000    0.000000\n"
        "   0.3333333   0.0000000   0.1250000          Propagation Vector  2\n   11.000000    0.000000   21.000000\n"
        "! Chiral fraction + code\n       0.25000       0.00000\n! Chiral fraction + code\n       0.75000      31.00000\n";
    ASSERT_TRUE(Read_Text(*a, Block_Text(f, "   5.0 6.0 7.0 90.0 90.0 90.0", tail))) << Report_Text();
    EXPECT_EQ(a->profile.phase[0].Nonequiv, -1);
    EXPECT_FLOAT_EQ(a->crystal.phase[0].Kvec[1][2], 0.125f);
    EXPECT_FLOAT_EQ(a->codes.Kvec[0].code[1][2], 21.0f);
    EXPECT_FLOAT_EQ(V(*a, 39, 2), 0.75f);
    const std::string text = Written(*a);
    EXPECT_NE(text.find(tail), std::string::npos) << text;
    auto b = Block_Job(f);
    b->phase.In_Pattern(1, 2).Contribution = 0;
    ASSERT_TRUE(Read_Text(*b, text)) << Report_Text();
    EXPECT_EQ(Compare_Job_States(*a, *b), std::vector<std::string>{});
}

// The special-reflection table is the job's: a later phase with more
// reflections than the first one had finds room, and what the first put
// there stays.
TEST(ProfileBlock, SpecialReflectionTableGrowsForALaterPhase) {
    Flags f;
    auto job = Block_Job(f);
    job->phase.In_Pattern(1, 1).Nsp_Ref = 1;
    std::istringstream one("   1   1   1    0  0.1 0.0 0.2 0.0 0.3 0.0 0.4 0.0 0.5 0.0\n");
    Kvc_Lines in1(one, "a.kvc");
    FindFMT_State = {};
    READ_SPECIAL_REFLECTIONS(*job, in1, 1, 1);
    ASSERT_EQ(FindFMT_State.code, 0);
    job->phase.In_Pattern(2, 1).Nsp_Ref = 250;
    std::string many;
    for (int i = 1; i <= 250; ++i) many += Fmt_I(i, 4) + "   0   0    1  0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0\n";
    std::istringstream two(many);
    Kvc_Lines in2(two, "a.kvc");
    READ_SPECIAL_REFLECTIONS(*job, in2, 2, 1);
    ASSERT_EQ(FindFMT_State.code, 0) << Report_Text();
    const Special_Reflections& t = job->special_refl;
    ASSERT_GE(t.room, 250);
    EXPECT_EQ(t.hkl_nvk[0], (std::array<int, 4>{1, 1, 1, 0}));
    EXPECT_EQ(t.hkl_nvk[std::size_t(249) + std::size_t(t.room)], (std::array<int, 4>{250, 0, 0, 1}));
    // Phase 2's parameters follow the five of phase 1's reflection.
    EXPECT_FLOAT_EQ(job->phase_params.value[Phase_Params::Index(1, Phase_Slot::Amplitude(5), 1)], 0.5f);
}

}  // namespace
}  // namespace Korvel

namespace Korvel {
namespace {

TEST(ProfileBlock, VaryAndFixKeywordsOfThePattern) {
    struct Case { const char* vary; const char* fix; int aut; float scale, cell, ysize; };
    // The scale code of the block is 11, the cell codes 0, the Y code 0.
    const Case cases[] = {
        {"VARY Scale_Factors Cells Ysize", "", 0, 11.0f, 0.0f, 1.0f},
        {"VARY Cells", "", 1, 11.0f, 1.0f, 0.0f},
        {"VARY Ysize Cells", "FIX Ysize Scale_Factors", 1, 0.0f, 1.0f, 0.0f},
        {"", "FIX Cells", 1, 11.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.vary) + " / " + c.fix);
        Flags f;
        auto job = Block_Job(f);
        Vary_Fix_Entry& vf = job->vary_fix.pattern[0];
        vf.Vary_Flag = *c.vary != 0;
        vf.Vary_Text = c.vary;
        vf.Fix_Flag = *c.fix != 0;
        vf.Fix_Text = c.fix;
        job->kvc.Aut = c.aut;
        ASSERT_TRUE(Read_Text(*job, Block_Text(f, "   5.0 6.0 7.0 90.0 90.0 90.0", ""))) << Report_Text();
        EXPECT_EQ(C(*job, 1), c.scale);
        EXPECT_EQ(C(*job, 6), c.cell);   // P -1: the codes stay as the keywords leave them
        EXPECT_EQ(C(*job, 16), c.ysize);
    }
}

TEST(ProfileBlock, PeakShapeCodesByNpr) {
    struct Case { int npr; float shape, shape_code, str_code; };
    const Case cases[] = {{2, 0.0f, 0.0f, 0.0f}, {7, 0.0f, 51.0f, 61.0f}, {5, 1.0e-5f, 51.0f, 61.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.npr);
        Flags f;
        f.npr = c.npr;
        f.str = 0;
        auto job = Block_Job(f);
        std::string text = Block_Text(f, "   5.0 6.0 7.0 90.0 90.0 90.0", c.npr == 7 ? "" : "");
        // Shape1 0 (or 0.3 for Npr 2 and 7) with code 51, Str1 with code 61.
        text.replace(text.find("  0.00000  0.50000"), 18, c.npr == 5 ? "  0.00000  0.50000" : "  0.30000  0.50000");
        text.replace(text.find("     11.00     0.000     0.000     0.000"), 39, "     11.00    51.000     0.000    61.000");
        ASSERT_TRUE(Read_Text(*job, text)) << Report_Text();
        EXPECT_FLOAT_EQ(V(*job, 17), c.shape);
        EXPECT_EQ(C(*job, 17), c.shape_code);
        EXPECT_EQ(C(*job, 18), c.str_code);
    }
}

TEST(ProfileBlock, MultiAxialPreferredOrientation) {
    Flags f;
    auto job = Block_Job(f);
    job->patt.pattern[0].Nor = 3;
    const std::string axes = "     2\n  1.00  0.00  0.00      0.8000   31.000      0.6000   41.000\n"
                             "  0.00  0.00  1.00      0.0000    0.000      0.4000   51.000\n";
    ASSERT_TRUE(Read_Text(*job, Block_Text(f, "   5.0 6.0 7.0 90.0 90.0 90.0", "", axes))) << Report_Text();
    const auto& pp = job->profile.In_Pattern(1, 1);
    EXPECT_EQ(pp.naxes, 2);
    EXPECT_EQ(pp.N_Int_steps, 20);                 // none given under Nor 3
    EXPECT_FLOAT_EQ(V(*job, 87), 1.0f);           // MD-r 0 becomes 1
    EXPECT_EQ(C(*job, 86), 41.0f);
    EXPECT_EQ(C(*job, 88), 0.0f);                 // the last fraction is not refined
    EXPECT_NEAR(pp.PO_Axes[1][3], 1.0 / 49.0, 1e-7);
    auto b = Block_Job(f);
    b->patt.pattern[0].Nor = 3;
    ASSERT_TRUE(Read_Text(*b, Written(*job))) << Report_Text();
    EXPECT_TRUE(job->profile == b->profile);

    auto six = Block_Job(f);
    six->patt.pattern[0].Nor = 2;
    EXPECT_FALSE(Read_Text(*six, Block_Text(f, "   5.0 6.0 7.0 90.0 90.0 90.0", "", "     6\n")));
    EXPECT_EQ(FindFMT_State.code, -2);
    EXPECT_EQ(std::string(LTCX_Text::Trimmed(FindFMT_State.report[0])), "  Maximum 5 preferred orientation directions");
}

// TLS parameters of a rigid-body phase take slots 98 on; its special
// reflections then start after them.
TEST(ProfileBlock, TlsLinesMoveTheSpecialReflections) {
    Flags f;
    f.jbt = 4;
    auto job = Block_Job(f);
    job->phase.phase[0].Furth = 3;
    job->phase.In_Pattern(1, 1).Nsp_Ref = 1;
    const std::string tail = "! TLS parameters: \nT11_Grp1       0.010000     81.000000\nT22_Grp1       0.020000      0.000000\n"
                             "L33_Grp1       0.030000      0.000000\n   1   0   0    1  0.5 11.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0\n";
    ASSERT_TRUE(Read_Text(*job, Block_Text(f, "   5.0 6.0 7.0 90.0 90.0 90.0", tail))) << Report_Text();
    EXPECT_EQ(job->phase.phase[0].N_phase_params, 100);
    EXPECT_EQ(job->profile.phase[0].TLS_Labels[2], "L33_Grp1");
    EXPECT_FLOAT_EQ(V(*job, 100), 0.03f);
    EXPECT_FLOAT_EQ(V(*job, 101), 0.5f);
    EXPECT_EQ(C(*job, 101), 11.0f);
    auto b = Block_Job(f);
    b->phase.phase[0].Furth = 3;
    b->phase.In_Pattern(1, 1).Nsp_Ref = 1;
    const std::string text = Written(*job);
    ASSERT_TRUE(Read_Text(*b, text)) << Report_Text() << text;
    EXPECT_EQ(Compare_Job_States(*job, *b), std::vector<std::string>{}) << text;
}

// A label is read as a word of at most nine characters, though written in
// fourteen columns: a longer one is refused at its line.
TEST(ProfileBlock, ATlsLabelOfMoreThanNineCharactersIsRefusedAtItsLine) {
    Flags f;
    f.jbt = 4;
    auto job = Block_Job(f);
    job->phase.phase[0].Furth = 2;
    const std::string tail =
        "! TLS parameters: \nT11_Grp1       0.010000      0.000000\nT22_Group1     0.020000      0.000000\n";
    EXPECT_FALSE(Read_Text(*job, Block_Text(f, "   5.0 6.0 7.0 90.0 90.0 90.0", tail)));
    EXPECT_NE(FindFMT_State.code, 0);
    EXPECT_EQ(FindFMT_State.line_count, 14);
    EXPECT_NE(Report_Text().find("separator missing"), std::string::npos) << Report_Text();
    EXPECT_NE(Report_Text().find("block.kvc, line 14"), std::string::npos) << Report_Text();
    EXPECT_EQ(job->profile.phase[0].TLS_Labels[0], "T11_Grp1");
}

}  // namespace
}  // namespace Korvel


namespace Korvel {
namespace {

// A phase of Jbt 3 takes the cell of its FILE_HKL reflection file when the
// two differ by more than 4 in the sum over the six values.
TEST(ProfileBlock, CellCheckAgainstTheReflectionFile) {
    Testing::Temp_Folder folder("cell_check");
    struct Case { float delta; bool taken; };
    for (const Case c : {Case{0.5f, false}, Case{2.0f, true}}) {
        SCOPED_TRACE(c.delta);
        const float a = 5.0f + c.delta, b = 6.0f + c.delta, cc = 7.0f + c.delta;
        Testing::Write_File("refl.hkl", "Reflections\nPhase No.:  2\nCELL: 1 1 1 90 90 90\nPhase No.:  1\nCELL:  " +
                                            std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(cc) +
                                            " 90 90 90\n 1 0 0 10.0\n");
        Flags f;
        f.jbt = 3;
        auto job = Block_Job(f);
        job->phase.In_Pattern(1, 1).HKL_Check_File = "refl.hkl";
        ASSERT_TRUE(Read_Text(*job, Block_Text(f, "   5.0 6.0 7.0 90.0 90.0 90.0", ""))) << Report_Text();
        EXPECT_FLOAT_EQ(job->profile.In_Pattern(1, 1).Cell[0], c.taken ? a : 5.0f);
        EXPECT_FLOAT_EQ(job->profile.In_Pattern(1, 1).Cell[2], c.taken ? cc : 7.0f);
    }
    Flags f;
    f.jbt = 3;
    auto job = Block_Job(f);
    job->phase.In_Pattern(1, 1).HKL_Check_File = "missing.hkl";
    EXPECT_THROW(Read_Text(*job, Block_Text(f, "   5.0 6.0 7.0 90.0 90.0 90.0", "")), Run_Stop);
}

}  // namespace
}  // namespace Korvel

namespace Korvel {
namespace {

TEST(ProfileBlock, MagneticPhaseOnHexagonalAxesWithRefinedGammaBecomesClassTen) {
    for (float gamma_code : {0.0f, 11.0f}) {
        Flags f;
        f.group = "P 1 1 2/m";
        f.jbt = 1;
        auto job = Block_Job(f);
        std::string text = Block_Text(f, "   5.0 5.0 7.0 90.0 90.0 120.0", "");
        const std::string codes = "    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000\n";
        text.replace(text.find(codes), codes.size(),
                     "    0.00000    0.00000    0.00000    0.00000    0.00000" + Fmt_F(gamma_code, 11, 5) + "\n");
        ASSERT_TRUE(Read_Text(*job, text)) << Report_Text();
        EXPECT_EQ(LTCX_Crystallographic_Symmetry::Get_Laue_Num(job->crystal.phase[0].SpG.Laue_Class), gamma_code > 0 ? 10 : 2);
    }
}

}  // namespace
}  // namespace Korvel

namespace Korvel {
namespace {

// A value that fills its field, or is too wide for it, still reads back:
// it is not run into its neighbour nor written as asterisks.
TEST(ProfileBlock, WideValuesReadBack) {
    Flags f;
    f.str = 2;
    auto a = Block_Job(f);
    ASSERT_TRUE(Read_Text(*a, Block_Text(f, Triclinic_Cell, Row_Lines({{51, 6}}))));
    a->phase_params.value[Phase_Params::Index(1, Phase_Slot::U, 1)] = 123456.5f;        // U, F11.6
    a->phase_params.code[Phase_Params::Index(1, Phase_Slot::Asym1, 1)] = 101.0f;        // code of Asy1, F9.2
    a->phase_params.value[Phase_Params::Index(1, Phase_Slot::Or2, 1)] = -123.25f;       // Pref2, F9.5
    a->phase_params.value[Phase_Params::Index(1, Phase_Slot::Size2, 1)] = -1.2345e-5f;  // G13.5 beside G13.5
    a->phase_params.value[Phase_Params::Index(1, Phase_Slot::Size(3), 1)] = -2.5e-5f;
    const std::string text = Written(*a);
    auto b = Block_Job(f);
    ASSERT_TRUE(Read_Text(*b, text)) << Report_Text() << text;
    EXPECT_FLOAT_EQ(V(*b, 3), 123456.5f);
    EXPECT_FLOAT_EQ(C(*b, 14), 101.0f);
    EXPECT_FLOAT_EQ(V(*b, 13), -123.25f);
    EXPECT_NEAR(V(*b, 52), -1.2345e-5, 1e-10);
    EXPECT_NEAR(V(*b, 53), -2.5e-5, 1e-10);
}

}  // namespace
}  // namespace Korvel
