// The head of a phase block: name, COMMANDS, flag lines, distance lines and
// the space-group line with the operators that follow it.
#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "control_file/control_file.hpp"
#include "control_file/kvc_frame.hpp"
#include "control_file/phase/phase_group.hpp"
#include "control_file/phase/phase_sections.hpp"
#include "formats/element_tables.hpp"
#include "formats/structure_files_common.hpp"
#include "magnetic/magnetic_symmetry.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/math_3d.hpp"
#include "math/string_numbers.hpp"
#include "math/string_utilities.hpp"
#include "state/job_state.hpp"
#include "state/kvc_layout.hpp"
#include "state/kvc_frame.hpp"
#include "state/kvc_places.hpp"
#include "state/mag_domains.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"
#include "symmetry/lattice.hpp"
#include "symmetry/laue_point_group.hpp"
#include "symmetry/group_closure.hpp"
#include "symmetry/operator_algebra.hpp"
#include "symmetry/operator_text.hpp"
#include "symmetry/space_group_builder.hpp"
#include "symmetry/tabulated_rotations.hpp"
#include "symmetry/user_operators.hpp"
#include "math/line_ends.hpp"
#include "math/ascii.hpp"

namespace Korvel {

using LTCX_Format::Fmt_I;
using LTCX_Math::Mat3;
using LTCX_Math::Vec3;
using LTCX_String_Utilities::U_Case;
using LTCX_Text::Stripped;
using LTCX_Text::Trimmed;

namespace {

std::string Left(std::string_view s) { return std::string(Stripped(s)); }

// The cut comes before the trimming, so a cut that ends inside a run of blanks leaves none of them
// at the end.
std::string Cut(std::string_view s, std::size_t n) { return std::string(Trimmed(s.substr(0, std::min(n, s.size())))); }

// Shortens every run of blanks to one.
std::string One_Blank(std::string_view s) {
    std::string out;
    // A blank is taken only after a non-blank character, so leading blanks vanish altogether; the
    // single blank that a trailing run leaves is removed by the trimming.
    for (char c : s)
        if (c != ' ' || (!out.empty() && out.back() != ' ')) out += c;
    return std::string(Trimmed(out));
}

// The space group of a phase given by its magnetic group, as the readers
// of the phase's data use it: the parent group's identity, the magnetic
// cell's centrings (anti-translations after the translations) and operators.
void SPG_FROM_MAGNETIC_GROUP(const LTCX_Magnetic_Symmetry::Magnetic_Space_Group_Type& m,
                             LTCX_Crystallographic_Symmetry::Space_Group_Type& g) {
    // The reset comes first because the group may hold values of an earlier reading, and the
    // fields not assigned below must fall back to their defaults.
    g = {};
    g.IT_Number = m.Parent_Number;
    g.HM_Symbol = m.Parent_Symbol;
    g.Crystal_System = m.Crystal_System;
    g.Lattice_Type = m.BNS_Symbol.substr(0, std::min<std::size_t>(1, m.BNS_Symbol.size()));
    g.Lattice_Symbol = m.BNS_Symbol.substr(0, std::min<std::size_t>(2, m.BNS_Symbol.size()));
    g.Setting_Text = std::string(Trimmed(m.Trans_From_Parent));
    g.Latt_trans = m.Latt_trans;
    // Num_Lattice is taken after the anti-translations are appended and so counts both kinds. One
    // translation and one anti-translation give 2, the same sum that Magnetic_Group_Lines uses for
    // the multipliers of the phase.
    g.Latt_trans.insert(g.Latt_trans.end(), m.aLatt_trans.begin(), m.aLatt_trans.end());
    g.Num_Lattice = int(g.Latt_trans.size());
    g.Bravais_Text = m.BNS_Symbol;
    g.Centre_Text = m.Centrosymmetry;
    g.Centre_Code = m.Centred;
    g.Centre_Coord = m.Centre_At;
    g.Num_Ops = m.NumOps;
    g.Multiplicity = m.Multip;
    g.SymOp = m.SymOp;
    g.SymopSymb = m.SymopSymb;
}

// The stored operator list of a phase: operators that differ from an
// earlier one by a centring vector are kept once (not for Shubnikov lists),
// at most 384; with the centre at the origin only proper halves are kept.
void Operator_Table(Job_State& job, int p, const std::vector<LTCX_Crystallographic_Symmetry::Symmetry_Operator_Type>& ops,
                    int n_lattice, bool hexagonal, int isy, int cen) {
    using namespace LTCX_Crystallographic_Symmetry;
    // Op_Index, Op_Rot and Op_Trans are parallel lists: entry j of each belongs to the same
    // operator. They are emptied, filled and shortened together, and whatever drops an operator
    // must drop it from all three.
    Phase_Crystal_Entry& cr = job.crystal.phase[std::size_t(p - 1)];
    cr.Op_Index.clear();
    cr.Op_Rot.clear();
    cr.Op_Trans.clear();
    // The tabulated rotations are searched by system: rows 25 to 36 for hexagonal axes, rows 1 to
    // 24 otherwise. The row found, or 0, is only recorded; whether two operators have the same
    // rotation is decided on the matrices themselves.
    const int first = hexagonal ? 25 : 1, last = hexagonal ? 36 : 24;
    for (std::size_t k = 0; k < ops.size(); ++k) {
        int isl = 0;
        SearchOp(ops[k].Rotation, first, last, isl);
        const Vec3<float>& t = ops[k].Translation;
        bool duplicate = false;
        // Shared lattice data are used here: n_lattice must fit the centrings now in Lat_Tr, so
        // the caller sets up the lattice before this call. With n_lattice 1 nothing is compared
        // and every operator is kept, up to the limit below.
        if (k > 0 && n_lattice > 1 && isy != 2)
            for (std::size_t j = 0; j < cr.Op_Index.size() && !duplicate; ++j) {
                if (!(cr.Op_Rot[j] == ops[k].Rotation)) continue;  // 0 is every rotation the table lacks
                for (int l = 1; l < n_lattice && !duplicate; ++l) {
                    // The kept translation plus a centring is brought back below 1 and compared
                    // with the new one, the differences of the three axes being summed. With
                    // centring (1/2,1/2,1/2), a kept (0,0,1/2) becomes (1/2,1/2,0), so a later
                    // operator with the same rotation and that translation is dropped. One
                    // subtraction of 1 is enough as long as both terms lie from 0 up to 1.
                    float sum = 0;
                    for (int i = 0; i < 3; ++i) {
                        float v = cr.Op_Trans[j][std::size_t(i)] + Lat_Tr[std::size_t(l)][std::size_t(i)];
                        if (v >= 1.0f) v -= 1.0f;
                        sum += std::abs(v - t[std::size_t(i)]);
                    }
                    duplicate = sum < 1e-4f;
                }
            }
        if (duplicate) continue;
        // Operators beyond the limit are left out with a warning, and the reading goes on; the
        // warning is written again for each of them.
        if (cr.Op_Index.size() >= 384) {
            WRITE_MESSAGE(job, " Warning!!, symmetry op. are possibly wrong!");
            WRITE_MESSAGE(job, " Please, supply your own symmetry operators");
            continue;
        }
        cr.Op_Index.push_back(isl);
        cr.Op_Rot.push_back(ops[k].Rotation);
        cr.Op_Trans.push_back(t);
    }
    if (isy == 0 && cen == 2) {
        // The proper halves by the determinant: a rotation on axes a change
        // of basis has moved ("-R 3 2\"c (y,z,x)") is not in the table, and
        // its index 0 says nothing of whether it is proper.
        std::size_t kept = 0;
        // The lists are closed up in place: kept never runs ahead of k, so no entry is overwritten
        // before it has been looked at. Of the operators 1, 2, -1 and m, with determinants 1, 1,
        // -1 and -1, the first two remain, and the factor Cen stands for the others.
        for (std::size_t k = 0; k < cr.Op_Index.size(); ++k)
            if (LTCX_Math_3D::Determ_A_I(cr.Op_Rot[k]) > 0) {
                cr.Op_Index[kept] = cr.Op_Index[k];
                cr.Op_Rot[kept] = cr.Op_Rot[k];
                cr.Op_Trans[kept++] = cr.Op_Trans[k];
            }
        cr.Op_Index.resize(kept);
        cr.Op_Rot.resize(kept);
        cr.Op_Trans.resize(kept);
    }
    // A rotation that the table lacks is allowed in this list, so an error left by SearchOp must
    // not reach the next caller that asks ERR_Symm.
    Init_Err_Symm();
}

}  // namespace

void Symbol_Group_Tables(Job_State& job, int p, std::string_view symbol) {
    using namespace LTCX_Crystallographic_Symmetry;
    Phase_Entry& ph = job.phase.phase[std::size_t(p - 1)];
    const Space_Group_Type& spg = job.crystal.phase[std::size_t(p - 1)].SpG;
    ph.Nsym = spg.Num_Ops;
    // A Centre_Code of 0 counts as 1 so that the products below do not vanish. For a group with 2
    // lattice points and Cen 2, F_Mult is 4 and Fsq_Mult, its square, is 16.
    ph.Cen = std::max(spg.Centre_Code, 1);
    ph.Laue = Get_Laue_Num(spg.Laue_Class);
    ph.F_Mult = float(spg.Num_Lattice * ph.Cen);
    ph.Fsq_Mult = (spg.Num_Lattice * ph.Cen) * (spg.Num_Lattice * ph.Cen);
    if (ph.Magnetic_SG_Phase) return;
    // The lattice must be set before the operator table is built, because Nlat and Lat_Tr, which
    // Operator_Table uses, are taken from this call. The Hall symbol of the built group goes
    // before the symbol as given when there is one.
    Latsym_Of_Built_Group(spg, spg.Hall_Symbol.empty() ? symbol : std::string_view(spg.Hall_Symbol));
    Operator_Table(job, p, spg.SymOp, Nlat, spg.Is_Hexagonal, 0, ph.Cen);
    // Nsym changes its meaning here: it was the Num_Ops of the group and becomes the number of
    // operators the table kept, which is smaller when centring copies or the improper halves were
    // dropped. Time_Reversal_Line asks for its signs by this reduced number.
    ph.Nsym = int(job.crystal.phase[std::size_t(p - 1)].Op_Index.size());
    job.crystal.phase[std::size_t(p - 1)].Mag_Index.clear();
}

namespace {

// Carries one phase through the reading. It owns nothing: ph and codes refer to the entries of
// phase p (counted from 1) in job, so what a method stores is at once seen by the next one. The
// bool methods give false once an error has been reported through Fail, and the caller must then
// stop, since the place in the file no longer fits the next method.
struct Phase_Reader {
    Job_State& job;
    Kvc_Lines& in;
    int p;
    Phase_Entry& ph;
    Stfac_Codes& codes;

    bool Commands();
    bool Command_Line(const std::string& line, const std::string& up);
    bool Domain_Line(const std::string& line, const std::string& up);
    bool File_Hkl_Lines();
    void Check_Hkl_Files(std::string& symbol);
    bool Flag_Lines();
    void Derived();
    bool Distance_Lines();
    bool Space_Group_Line();
    bool Operators();
    bool Magnetic_Group_Lines();
    bool Time_Reversal_Line();
    bool Fail(std::initializer_list<std::string> l) { return in.Fail(l); }
    // A described line of the phase, for pattern n.
    bool Fields(Kvc_Block block, int n) { return in.Read_Fields(block, Kvc_Line::Whole, Kvc_Records_In(job, n, p)); }
    // A count of soft constraints on the line just read: none below 0 (more
    // than their table holds is refused where the constraints are read).
    bool Constraint_Count(int count, std::string_view what) {
        if (count >= 0) return true;
        return Fail({" => The number of " + std::string(what) + " of phase " + std::to_string(p) +
                     " cannot be negative: " + std::to_string(count)});
    }
    std::string P3() const { return Fmt_I(p, 3); }
    // The line just read holds the phase's structure type: the place the
    // refusals of the type name.
    void Note_Codes_Place() {
        in.Note(Kvc_Item::Phase_Flags, p);
        job.run.Phase_Codes_Place[std::size_t(p - 1)] =
            " => Control file: " + in.File() + ", line " + std::to_string(in.Line_Number());
    }
};

// The COMMANDS block is optional. Blank lines and lines starting with ! or # before it are passed
// over; the first other line decides, and if it is not COMMANDS it already belongs to the flag
// lines.
bool Phase_Reader::Commands() {
    std::string line;
    for (;;) {
        if (!in.Raw(line)) return Fail({" Error reading the command lines of Phase: " + P3()});
        const std::string up = U_Case(Left(line));
        if (up.empty() || up[0] == '!' || up[0] == '#') continue;
        if (up.rfind("COMMANDS", 0) != 0) {
            // Without handing the line back, the flag line of a phase that has no commands would
            // be lost and Flag_Lines would start one line too late.
            in.Give_Back(line);
            return true;
        }
        break;
    }
    int count = 0;
    for (;;) {
        if (!in.Raw(line)) return Fail({" Error reading the command lines of Phase: " + P3()});
        const std::string up = U_Case(Left(line));
        if (up.rfind("END", 0) == 0) break;
        ++count;
        // Reading goes on to END even when the table is full, so that the refusal comes after the
        // whole block. Blank lines inside the block count towards the limit too.
        if (count > N_COMMAND_LINES) continue;   // counted, not kept
        ph.Command_Lines[std::size_t(count - 1)] = Cut(line, 132);
        // The keywords are looked for in the line as kept: places found beyond its 132 characters
        // would point past it, and what the writer cannot keep is not read either.
        const std::string& kept = ph.Command_Lines[std::size_t(count - 1)];
        // The second argument is the left-adjusted, upper-cased form of the first. Command_Line
        // finds its places in that form and applies them to Left(line), so the two must be made
        // from the same text.
        if (!Command_Line(kept, U_Case(Left(kept)))) return false;
    }
    if (count > N_COMMAND_LINES)
        return Fail({" Too many command lines for Phase: " + P3() + " # limited to: " + Fmt_I(N_COMMAND_LINES, 3)});
    ph.N_Commands = count;
    return true;
}

// The integers after `key` on the upper-cased line, in free format.
bool After_Key(const std::string& up, std::string_view key, std::span<int> values) {
    // The key must be on the line; both callers test that first. The values are taken from the
    // text directly after it: "LAYER_C 2" with the key "LAYER_C" gives 2.
    const std::size_t k = up.find(key);
    return Read_Free(std::string_view(up).substr(k + key.size()), values);
}

bool Phase_Reader::Command_Line(const std::string& line, const std::string& up) {
    if (const std::size_t key = up.find("CONTENT"); key != std::string::npos) {
        // Pairs of a 2-character symbol and a count after the keyword, the
        // line indented or not (up is the line left-adjusted).
        std::vector<Phase_Flags::Content_Species> content;
        const std::string left = Left(line);
        const std::string_view rest = std::string_view(left).substr(key + 7);
        bool ok = true;
        // Traced on "CONTENT Fe 4 O 6": rest is " Fe 4 O 6", and the passes give Fe with 4, then O
        // with 6. At most 16 pairs are taken and a count of 0 ends the list. A longer symbol is
        // cut to two characters, but its whole word is passed over, so that the count is still
        // found.
        for (std::size_t pos = 0; pos < rest.size() && content.size() < 16;) {
            while (pos < rest.size() && rest[pos] == ' ') ++pos;
            if (pos >= rest.size()) break;
            const std::size_t end = rest.find(' ', pos);
            std::string symbol(rest.substr(pos, std::min<std::size_t>(2, end - pos)));
            pos = end == std::string_view::npos ? rest.size() : end;
            while (pos < rest.size() && rest[pos] == ' ') ++pos;
            const std::size_t end2 = std::min(rest.find(' ', pos), rest.size());
            int n = 0;
            if (!Read_Free(rest.substr(pos, end2 - pos), std::span<int>(&n, 1))) { ok = false; break; }
            pos = end2;
            if (n == 0) break;
            Phase_Flags::Content_Species c{symbol, n, 0};
            std::string s;
            LTCX_Element_Tables::Get_Element_Z(symbol, s, c.Z);
            content.push_back(c);
        }
        // One unreadable count discards the whole list and leaves the earlier content as it was,
        // without an error. Cell_Content belongs to the job and not to the phase, so a later
        // CONTENT line replaces it.
        if (ok) {
            job.phase.Cell_Content = std::move(content);
            ph.Content_Given = true;
        }
    }
    if (up.find("NN_GRID") != std::string::npos && !After_Key(up, "NN_GRID", ph.NN_Grid))
        return Fail({" Error reading the grid for density map in phase number: " + P3()});
    // LAYER_A, LAYER_B and LAYER_C give axes 1, 2 and 3. The first one found ends the work on the
    // line, so a keyword of the chain below is not looked for on a line that has a LAYER_ key.
    for (int axis = 1; axis <= 3; ++axis) {
        const std::string key = std::string("LAYER_") + char('A' + axis - 1);
        if (up.find(key) == std::string::npos) continue;
        int order = 0;
        if (!After_Key(up, key, std::span<int>(&order, 1)))
            return Fail({" Error reading the order of the supercell in layered structure. Phase: " + P3()});
        ph.Layer_Axis = axis;
        ph.Layer_Order = order;
        return true;
    }
    // One keyword of this chain is obeyed per line, the first in the order of the tests and not in
    // the order of the text. CONTENT and NN_GRID are tested apart from it.
    if (up.find("MAG_MERGE") != std::string::npos) ph.Mag_Merge = true;
    else if (up.find("EFF_MOMENT") != std::string::npos) ph.Eff_Moment = true;
    else if (up.find("SAVE_MAG_STRF") != std::string::npos) ph.Save_Mag_Strf = true;
    else if (up.find("MAG_ONLY") != std::string::npos) ph.Mag_Only = true;
    else if (up.find("MAGDOM") != std::string::npos) return Domain_Line(line, up);
    return true;
}

bool Phase_Reader::Domain_Line(const std::string& line, const std::string& up) {
    Mag_Domains& doms = job.domains;
    if (ph.Domain_Set == 0) {
        // Sets are handed out in the order of the phases: the first MAGDOM line of a phase takes
        // the number after the highest one used by the phases before it. If phases 1 and 3 have
        // domains they get sets 1 and 2. Domain_Set stays 0 for a phase without a set, and further
        // lines of the same phase add to the set it has.
        int last = 0;
        for (int q = 1; q < p; ++q) last = std::max(last, job.phase.phase[std::size_t(q - 1)].Domain_Set);
        // Beyond the last set the lines are only kept.
        if (last + 1 > N_DOMAIN_SETS) return true;
        ph.Domain_Set = last + 1;
        doms.N_Sets = std::max(doms.N_Sets, ph.Domain_Set);
    }
    Mag_Domain_Set& set = doms.Set[std::size_t(ph.Domain_Set - 1)];
    const std::string error = " Error reading population of magnetic domains. Phase: " + P3();
    if (set.N_Dom >= N_DOMAINS)
        return Fail({" Too many magnetic domains (at most " + Fmt_I(N_DOMAINS, 2) + "). Phase: " + P3()});
    const std::size_t c = up.find(':');
    if (c == std::string::npos) return Fail({error});
    Mag_Domain& d = set.Domain[std::size_t(set.N_Dom)];
    ++set.N_Dom;
    if (up.find("TWIN") != std::string::npos) set.Twin = true;
    // MAGDOM is also found inside MAGDOMT, so the longer keyword is tested first and its length, 7
    // instead of 6, tells where the operator starts.
    const bool crystal = up.find("MAGDOMT") != std::string::npos;
    const std::size_t key = up.find(crystal ? "MAGDOMT" : "MAGDOM") + (crystal ? 7 : 6);
    // The operator as written (the upper-cased copy only finds the places).
    const std::string as_read = Left(line);
    // The operator lies between the keyword and the colon, at most 30 characters of it. A colon
    // that stands before the keyword gives an empty operator; without the test, c - key would wrap
    // round to a huge length.
    const std::string op = key < c ? Left(as_read.substr(key, std::min<std::size_t>(c - key, 30))) : std::string();
    float phase = 0.0f;
    using LTCX_Crystallographic_Symmetry::ERR_Symm;
    LTCX_Crystallographic_Symmetry::Init_Err_Symm();
    if (crystal) {
        Vec3<float> t{};
        LTCX_Crystallographic_Symmetry::Read_Xsym(op, 1, d.Rot, t);
        d.Tr = t;
        set.Translation = true;
    } else {
        LTCX_Crystallographic_Symmetry::Read_Msymm(op, d.Rot, phase);
        d.Tr = {};
    }
    if (ERR_Symm) return Fail({" " + std::string(Trimmed(LTCX_Crystallographic_Symmetry::ERR_Symm_Mess)), error});
    // Chirality belongs to the set and stays on. From the first operator with a phase above 0.001,
    // that line and the later ones of the set hold four numbers, two populations and then their
    // two codes: "0.5 0.5 21.0 31.0" gives Pop 0.5, 0.5 and Pop_Code 21, 31. Until then a line
    // holds one population and its code.
    if (phase > 0.001f) set.Chirality = true;
    const std::string_view rest = std::string_view(up).substr(c + 1);
    if (set.Chirality) {
        std::array<float, 4> v{};
        if (!Read_Free(rest, v)) return Fail({error});
        d.Pop = {v[0], v[1]};
        d.Pop_Code = {v[2], v[3]};
    } else {
        std::array<float, 2> v{};
        if (!Read_Free(rest, v)) return Fail({error});
        d.Pop = {v[0], 0.0f};
        d.Pop_Code = {v[1], 0.0f};
    }
    return true;
}

// FILE_HKL lines of a profile-matching phase: pattern, phase to look for, file.
bool Phase_Reader::File_Hkl_Lines() {
    for (int k = 0; k < ph.N_Commands; ++k) {
        const std::string& line = ph.Command_Lines[std::size_t(k)];
        const std::string left = Left(line);
        if (U_Case(left).rfind("FILE_HKL", 0) != 0) continue;
        const std::string_view rest = std::string_view(left).substr(8);
        std::array<int, 2> v{};
        int pattern = 1;
        // Two integers are tried first, the pattern and the phase number. If that fails the phase
        // is 1 and a single integer is taken as the pattern, and if that fails too the pattern is
        // 1. HKL_Check_Phase is one value for the phase, so the last FILE_HKL line sets it for all
        // patterns.
        if (Read_Free(rest, v)) {
            pattern = v[0];
            ph.HKL_Check_Phase = v[1];
        } else {
            ph.HKL_Check_Phase = 1;
            if (!Read_Free(rest, std::span<int>(&pattern, 1))) pattern = 1;
        }
        // The range must be tested before In_Pattern is asked for the entry of that pattern.
        if (pattern < 1 || pattern > job.dims.NumPATT)
            return Fail({" FILE_HKL names pattern " + Fmt_I(pattern, 3) + ", outside 1 to " + Fmt_I(job.dims.NumPATT, 3) +
                         ". Phase: " + P3()});
        const std::string_view t = Trimmed(line);
        // The file name is the last word of the line as it was written, with its case kept, so a
        // name cannot contain blanks.
        const std::size_t b = t.find_last_of(' ');
        job.phase.In_Pattern(p, pattern).HKL_Check_File = std::string(b == std::string_view::npos ? t : t.substr(b + 1));
    }
    return true;
}

// Two layouts are read. With one pattern in the single-pattern layout, the phase and pattern flags
// share their lines. Otherwise the phase line is followed by a line of contributions and then by
// two lines for each contributing pattern. The checks at the end serve both layouts.
bool Phase_Reader::Flag_Lines() {
    const int npatt = job.dims.NumPATT;
    const bool layout_a = npatt == 1 && job.kvc_frame.Single_Pattern_Layout;
    if (layout_a) {
        Phase_Pattern_Entry& e = job.phase.In_Pattern(p, 1);
        if (!Fields(Kvc_Block::Phase_Line, 1)) return false;
        Note_Codes_Place();
        if (!Constraint_Count(ph.Dis, "distance constraints (Dis)") || !Constraint_Count(ph.Ang, "angle constraints (Ang)"))
            return false;
        in.Note(Kvc_Item::Phase_Pattern, p, 1);
        const int job1 = job.patt.pattern[0].Job;
        e.Jtyp = job1;
        // A calculated pattern (time of flight too), not measured electrons.
        if (std::abs(codes.Jbt) == 2 && e.Irf == 0 && job.patt.pattern[0].Calculated())
            return Fail({"  ERROR: You are trying to perform a calculation of intensities without atoms for phase " +
                             Fmt_I(p, 2),
                         "  Introduce atoms or, if you have experimental data, just do a Profile Matching refinement!!! "});
        if (ph.More != 0) {
            if (!Fields(Kvc_Block::Phase_More, 1)) return false;
            if (!Constraint_Count(ph.Mom, "moment constraints (Mom)")) return false;
            // Set a second time because the additional line has just been read into the same
            // entries; the Job of the pattern is what must stand in the end.
            e.Jtyp = job1;
        }
        e.Contribution = 1;
    } else {
        if (!Fields(Kvc_Block::Phase_Line_Multi, 1)) return false;
        Note_Codes_Place();
        if (!Constraint_Count(ph.Dis, "distance constraints (Dis)") || !Constraint_Count(ph.Ang, "angle constraints (Ang)"))
            return false;
        if (ph.More != 0 && !Fields(Kvc_Block::Phase_More_Multi, 1)) return false;
        if (!Constraint_Count(ph.Mom, "moment constraints (Mom)")) return false;
        std::string line, format;
        if (!in.Data(std::string(82, 'i'), line, format)) return false;
        std::vector<int> contrib(std::size_t(npatt), 0);
        {
            // Fields missing at the end read as 0.
            std::vector<int> all(82, 0);
            // The line is split by hand at blanks, commas and tabs, so that one with fewer numbers
            // than patterns is still accepted. With 3 patterns, "1,0" gives 1, 0 and 0; numbers
            // beyond the last pattern are read and then ignored.
            std::string_view t = line;
            std::size_t n = 0, pos = 0;
            while (n < all.size() && pos < t.size()) {
                while (pos < t.size() && (t[pos] == ' ' || t[pos] == ',' || t[pos] == '\t')) ++pos;
                if (pos >= t.size()) break;
                std::size_t end = pos;
                while (end < t.size() && t[end] != ' ' && t[end] != ',' && t[end] != '\t') ++end;
                if (!Read_Free(t.substr(pos, end - pos), std::span<int>(&all[n], 1)))
                    return Fail({" => Unreadable contributions line"});
                ++n;
                pos = end;
            }
            for (int k = 0; k < npatt; ++k) contrib[std::size_t(k)] = all[std::size_t(k)];
        }
        for (int n = 1; n <= npatt; ++n) {
            Phase_Pattern_Entry& e = job.phase.In_Pattern(p, n);
            e.Contribution = contrib[std::size_t(n - 1)];
            // A pattern with contribution 0 has no lines of its own in the file; trying to read
            // them would take the lines of the next pattern.
            if (e.Contribution == 0) continue;
            if (!Fields(Kvc_Block::Phase_Pattern_Line, n)) return false;
            in.Note(Kvc_Item::Phase_Pattern, p, n);
            const int jobn = job.patt.pattern[std::size_t(n - 1)].Job;
            if (std::abs(codes.Jbt) == 2 && e.Irf == 0 && job.patt.pattern[std::size_t(n - 1)].Calculated())
                return Fail({"  ERROR: You are trying to perform a calculation of intensities without atoms for phase " +
                                 Fmt_I(p, 2) + " and pattern #" + Fmt_I(n, 2),
                             "  Introduce atoms or, if you have experimental data, just do a Profile Matching refinement!!! "});
            e.Jtyp = jobn;
            if (!Fields(Kvc_Block::Phase_Direction_Line, n)) return false;
        }
    }
    // Values that could not be written back as read are refused here.
    if (ph.N_Domains < 0 || ph.N_Domains > N_DOMAINS)
        return Fail({" The number of domain fractions must be 0 to " + Fmt_I(N_DOMAINS, 2) + ". Phase: " + P3()});
    if (ph.Sol != 0 && ph.Sol != 1) return Fail({" Sol must be 0 or 1. Phase: " + P3()});
    // Nat is summed over the phases to find where each one's atoms start in the common tables, so
    // a negative count would shift the atoms of every later phase.
    if (ph.Nat < 0) return Fail({" Negative number of atoms. Phase: " + P3()});
    if (ph.N_Domains != 0) job.phase.Domain_Fractions_Present = true;
    return true;
}

// Completes what the flag lines gave: defaults for fields left at zero, settings that the kind of
// job forces, and the marks Magnetic_SG_Phase and Superspace_Phase. It has to run after Flag_Lines
// and before Space_Group_Line, which chooses its path by those marks.
void Phase_Reader::Derived() {
    const int jbt = std::abs(codes.Jbt);
    for (int n = 1; n <= job.dims.NumPATT; ++n) {
        Phase_Pattern_Entry& e = job.phase.In_Pattern(p, n);
        const Pattern_Entry& pat = job.patt.pattern[std::size_t(n - 1)];
        // Irf is settled before anything below looks at it. Integrated data make it 4; otherwise
        // any Cry other than 0 and 4 does the same for a pattern whose Irf is not 4 or -4.
        // INTEGRATED_DATA is indexed by the pattern number itself, unlike the pattern table, which
        // starts at 0.
        if (job.shell.INTEGRATED_DATA[std::size_t(n)]) e.Irf = 4;
        if (std::abs(e.Irf) == 4 || job.kvc.Cry == 4) {
            job.phase.Irf4_Used = 1;
            if (jbt == 1 && e.Irf == -4) e.Irf = 4;
        } else if (job.kvc.Cry != 0) {
            e.Irf = 4;
        }
        // A direction whose three components are practically zero cannot serve as one and becomes
        // 0 0 1.
        if (std::abs(e.Pr[0]) + std::abs(e.Pr[1]) + std::abs(e.Pr[2]) < 0.01f) e.Pr[2] = 1.0f;
        if (ph.Sol == 1 && e.Irf == 1) job.patt.pattern[std::size_t(n - 1)].Fou = 0;
        if (std::abs(e.Irf) == 4 || job.kvc.Cry == 4) {
            // Sol belongs to the phase, while this loop runs over patterns. Once one pattern with
            // Irf 4 or -4 has cleared it, the reset of Fou above no longer applies to the patterns
            // that follow.
            ph.Sol = 0;
            if (std::abs(e.Irf) == 4 && e.RMua < 1.0e-5f) e.RMua = 1.0f;
        }
        if (e.Brind < 1.0e-15f) e.Brind = 1.0f;
        if (e.Npr == 0) e.Npr = pat.Npr;
        if (e.Jtyp == 0 && ph.More == 0) e.Jtyp = pat.Job;
    }
    if (ph.Dis != 0 || ph.Mom != 0 || ph.Ang != 0) job.phase.Soft_Constraints_Present = true;
    // The count is made positive and its sign kept apart: -2 becomes 2 with Nvk_Sign "Y", while 2
    // stays 2 with "N".
    if (ph.Nvk < 0) {
        ph.Nvk = -ph.Nvk;
        ph.Nvk_Sign = "Y";
    } else {
        ph.Nvk_Sign = "N";
    }
    // The sign of Jbt matters in one of the three cases: -6 is a magnetic-group phase and 6 is
    // not. For 10 and -10 it depends on Isy being 2, and 7 and -7 are in any case, as superspace
    // phases.
    ph.Magnetic_SG_Phase = (jbt == 10 && codes.Isy == 2) || codes.Jbt == -6 || jbt == 7;
    ph.Superspace_Phase = jbt == 7;
    if (jbt == 6) {
        std::string& name = ph.Name;
        if (const std::size_t k = name.find("VARY xyz"); k != std::string::npos) name.replace(k, 8, 8, ' ');
        if (name.find("FIX xyz") == std::string::npos) {
            const std::size_t len = LTCX_Text::Len_Trim(name);
            // "FIX xyz" goes to index 31 after a name of up to 30 characters, otherwise one blank
            // behind the name: a length of 12 gives 31, a length of 40 gives 41. The name is
            // padded first, so that the place exists. "VARY xyz" was overwritten with as many
            // blanks, which keeps the rest of the name in place.
            const std::size_t at = len <= 30 ? 31 : len + 1;
            if (name.size() < at + 7) name.resize(at + 7, ' ');
            name.replace(at, 7, "FIX xyz");
        }
        name = std::string(Trimmed(name));
    }
    if (codes.Isy == -2 && codes.Jbt == -1) codes.Jbt = 1;
}

bool Phase_Reader::Distance_Lines() {
    // These lines are in the file only under this condition, so it must agree with the layout:
    // reading them too often or too seldom would shift everything after them.
    if (ph.More == 0 || (ph.Jdi != 3 && ph.Jdi != 4)) return true;
    if (!Fields(Kvc_Block::Distance_Line, 1)) return false;
    ph.BV_Calc = std::string(Trimmed(U_Case(ph.BV_Calc)));
    if (ph.BV_Calc != "BVS") return true;
    if (!Fields(Kvc_Block::Bond_Valence_Counts, 1)) return false;
    // The limit of 16 is also the number of names in the format used for the two lists below.
    if (ph.N_cations < 0 || ph.N_cations > 16 || ph.N_anions < 0 || ph.N_anions > 16)
        return Fail({" At most 16 cation and 16 anion names. Phase: " + P3()});
    for (auto* names : {&ph.Cation_Names, &ph.Anion_Names}) {
        const int count = names == &ph.Cation_Names ? ph.N_cations : ph.N_anions;
        std::string line, format;
        names->clear();
        // The line of a list of no names is there all the same, blank as
        // the writer leaves it: taken as it is rather than skipped.
        if (count == 0 && in.Raw(line)) continue;
        if (!in.Data("4444444444444444", line, format)) return false;
        std::size_t pos = 0;
        for (int k = 0; k < count; ++k) {
            while (pos < line.size() && line[pos] == ' ') ++pos;
            // A name longer than 4 characters is cut, but pos moves past the whole word, so the
            // remainder is not taken for the next name.
            const std::size_t end = std::min(line.find(' ', pos), line.size());
            if (pos >= line.size()) return Fail({" Fewer species names than announced. Phase: " + P3()});
            names->push_back(line.substr(pos, std::min<std::size_t>(4, end - pos)));
            pos = end;
        }
    }
    return true;
}

// The symbol that a reflection file of a FILE_HKL line gives for the phase
// replaces the one of the control file.
void Phase_Reader::Check_Hkl_Files(std::string& symbol) {
    for (int n = 1; n <= job.dims.NumPATT; ++n) {
        const std::string& name = job.phase.In_Pattern(p, n).HKL_Check_File;
        if (name.empty()) continue;
        std::ifstream file(LTCX_Files::To_Path(name));
        if (!file) STOP_WARNING(job, " => Error opening the file " + name + " when checking space group", true);
        std::string line;
        for (;;) {
            // The loop ends only when the phase looked for is found, so at the end of the file it
            // counts on STOP_WARNING not returning.
            if (!LTCX_Lines::Get_Line(file, line))
                STOP_WARNING(job, " => Error reading the phase number in the file " + name + " when checking space group",
                             true);
            const std::size_t k = line.find("Phase No.:");
            if (k == std::string::npos) continue;
            int number = 0;
            // A header of another phase, or one whose number cannot be read, is passed over; the
            // search stops where the number equals HKL_Check_Phase, which File_Hkl_Lines must have
            // set before.
            if (!Read_Free(std::string_view(line).substr(k + 10), std::span<int>(&number, 1)) ||
                number != ph.HKL_Check_Phase)
                continue;
            break;
        }
        if (!LTCX_Lines::Get_Line(file, line)) line.clear();
        const std::size_t colon = line.find(':');
        const std::size_t semi = colon == std::string::npos ? std::string::npos : line.find(';', colon + 1);
        if (semi == std::string::npos) continue;
        const std::string between = line.substr(colon + 1, semi - colon - 1);
        // The text between the first colon and the next semicolon is the symbol of the file. The
        // test is for containment and not equality: "P n m a" inside " P n m a " leaves the symbol
        // alone, and so does one that is merely a part of the file's text.
        if (between.find(std::string(Trimmed(symbol))) == std::string::npos) symbol = Left(between);
    }
}

bool Phase_Reader::Space_Group_Line() {
    using namespace LTCX_Crystallographic_Symmetry;
    std::string line;
    if (!in.Raw_Data(line)) return Fail({"  Error reading the space group symbol of phase " + Fmt_I(p, 2)});
    in.Note(Kvc_Item::Space_Group, p);
    const int jbt = std::abs(codes.Jbt);
    if (ph.Magnetic_SG_Phase) ph.Magnetic_SG_Lines.assign(1, Cut(line, 256));
    if (ph.Superspace_Phase) ph.Superspace_Symbol = Cut(line, 60);
    // A symbol stands in the first 20 columns; a Hall symbol after "HALL"
    // runs to the end of its line, so that one with its change of basis
    // ("-P 4 2 (1/2*x+1/2*y,-1/2*x+1/2*y,z)") is read whole.
    const std::string left = Left(line);
    const bool hall_line = U_Case(left.substr(0, 5)) == "HALL " || U_Case(left) == "HALL";
    std::string symbol = hall_line ? Cut(left, left.size()) : Cut(line, 20);
    // Columns 21 to 30, searched further down for "Mag" in exactly this case. The mark decides
    // whether time-reversal signs follow the symbol.
    const std::string aux = line.size() > 20 ? line.substr(20, 10) : std::string();
    if (!ph.Magnetic_SG_Phase) {
        // A remark after the symbol starts with "<" and may reach into the first 20 columns: "P n
        // m a   <--Space" is reduced to "P n m a".
        if (const std::size_t k = symbol.find('<'); k != std::string::npos) symbol.erase(k);
        symbol = One_Blank(Left(symbol));
    }
    // The check against the reflection files can replace the symbol and so has to come before the
    // group is built from it.
    if (jbt == 3) Check_Hkl_Files(symbol);
    if (jbt == 2) {
        // These two are settings of the job: a single phase with Jbt 2 or -2 sets them for all
        // phases. A Dum that is already different from 0 is respected.
        job.kvc.Ias = 1;
        if (job.kvc.Dum == 0) job.kvc.Dum = 1;
    }
    ph.Shubnikov_Below = 0;
    if (jbt == 10 || jbt == 15 || ph.Magnetic_SG_Phase) {
        const std::size_t k = aux.find("Mag");
        if (k != std::string::npos && k < 8) ph.Shubnikov_Below = 1;
    }
    Space_Group_Type& spg = job.crystal.phase[std::size_t(p - 1)].SpG;
    ph.Operator_Group = false;
    // Isy chooses the way from here. A magnetic-group phase with Isy other than 0 reads the lines
    // of its group; Isy 0 builds the group from the symbol, for a magnetic-group phase as well;
    // the remaining phases read their operators.
    if (ph.Magnetic_SG_Phase && codes.Isy != 0) {
        ph.SpaceGroup_Symbol = symbol;
        return Magnetic_Group_Lines();
    }
    if (codes.Isy == 0) {
        if (U_Case(symbol.substr(0, 4)) == "HALL") {
            ph.Symbol_Kind = 1;
            // The keyword is taken off before the symbol is stored, and Symbol_Kind 1 remembers
            // that it is a Hall symbol. Kind 0 is a symbol without the keyword, kind 2 a group
            // given by operators.
            symbol = Left(symbol.substr(4));
            Set_SpaceGroup(symbol, spg, {}, std::nullopt, "HAL");
        } else {
            ph.Symbol_Kind = 0;
            Set_SpaceGroup(symbol, spg);
        }
        ph.SpaceGroup_Symbol = symbol;
        if (ERR_Symm)
            return Fail({" " + std::string(Trimmed(ERR_Symm_Mess)),
                         " Error in the space group symbol \"" + symbol + "\" of phase " + Fmt_I(p, 2)});
        Symbol_Group_Tables(job, p, symbol);
        if (ph.Magnetic_SG_Phase) return true;
        if ((jbt == 10 || jbt == 15) && ph.Shubnikov_Below == 1) return Time_Reversal_Line();
        return true;
    }
    ph.SpaceGroup_Symbol = symbol;
    ph.Symbol_Kind = 2;
    return Operators();
}

// One sign per operator of the space group (and one for the centre).
bool Phase_Reader::Time_Reversal_Line() {
    ph.MagMat = 1;
    // Nsym is the reduced number that Symbol_Group_Tables left. With 4 operators and Cen 2, 5
    // signs are needed, the fifth for the centre; with Cen 1 it is 4.
    const int n = ph.Cen == 1 ? ph.Nsym : ph.Nsym + 1;
    if (n > 25) return Fail({" At most 25 time-reversal symbols. Phase: " + P3()});
    auto& t = ph.Time_Reversal;
    if (!in.Items(std::string(25, 'i'), t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10], t[11], t[12],
                  t[13], t[14], t[15], t[16], t[17], t[18], t[19], t[20], t[21], t[22], t[23], t[24]))
        return false;
    for (int k = 0; k < n; ++k)
        if (t[std::size_t(k)] == 0)
            return Fail({" Error Reading time reversal symbols! ...please provide +1 or -1 for the first " + Fmt_I(n, 2) +
                         " symmetry operators"});
    // Signs beyond those needed are cleared. Since 0 is refused among the first n, a 0 afterwards
    // marks an unused place.
    for (int k = n; k < 25; ++k) t[std::size_t(k)] = 0;
    // The magnetic rotation of operator j is s det(R) R; the tabulated rows
    // are proper, so its signed row is s |Op_Index|. A last sign -1 (the
    // centre) gives the second half the negated rows.
    Phase_Crystal_Entry& cr = job.crystal.phase[std::size_t(p - 1)];
    const std::size_t nsym = std::min(std::size_t(std::max(ph.Nsym, 0)), cr.Op_Index.size());
    cr.Mag_Index.assign(nsym, 0);
    for (std::size_t j = 0; j < nsym; ++j) cr.Mag_Index[j] = t[std::min(j, std::size_t(24))] * std::abs(cr.Op_Index[j]);
    if (n > 0 && t[std::size_t(n - 1)] == -1)
        for (std::size_t j = 0; j < nsym; ++j) cr.Mag_Index.push_back(-cr.Mag_Index[j]);
    cr.Mag_Phase.assign(cr.Mag_Index.size(), 0.0f);
    return true;
}

// The lines of a magnetic space group, up to the header of the atoms.
bool Phase_Reader::Magnetic_Group_Lines() {
    using namespace LTCX_Magnetic_Symmetry;
    std::string line;
    for (;;) {
        if (!in.Raw(line)) return Fail({"Error trying to read Shubnikov Group information "});
        // The header line of the atoms ends the group and is used up here, not given back, so the
        // reading of the atoms starts on the line after it. A group line that contains "Atom" in
        // this spelling would end the group as well.
        if (line.find("Atom") != std::string::npos) break;
        if (int(ph.Magnetic_SG_Lines.size()) >= N_MAG_SG_LINES)
            return Fail({" Too many magnetic space-group lines (at most " + std::to_string(N_MAG_SG_LINES) + "). Phase: " + P3()});
        ph.Magnetic_SG_Lines.push_back(Cut(line, 256));
    }
    // For a superspace phase the lines are only kept. Nothing is built from them here, so the
    // multipliers and Nsym are not set in this method.
    if (ph.Superspace_Phase) return true;
    Phase_Crystal_Entry& cr = job.crystal.phase[std::size_t(p - 1)];
    Init_Err_MagSym();
    Readn_Set_Magnetic_Space_Group(ph.Magnetic_SG_Lines, 1, int(ph.Magnetic_SG_Lines.size()), cr.MGp, "KVC", true);
    if (ERR_MagSym) return Fail({std::string(Trimmed(ERR_MagSym_Mess))});
    ph.Cen = std::max(cr.MGp.Centred, 1);
    // Anti-translations count as lattice points of the magnetic cell. With Cen 2, one translation
    // and one anti-translation, F_Mult is 4 and Fsq_Mult is 16.
    const int l = cr.MGp.Num_Lat + cr.MGp.Num_aLat;
    ph.F_Mult = float(ph.Cen * l);
    ph.Fsq_Mult = (ph.Cen * l) * (ph.Cen * l);
    ph.Nsym = cr.MGp.NumOps;
    SPG_FROM_MAGNETIC_GROUP(cr.MGp, cr.SpG);
    return true;
}

// The symmetry after the space-group line when operators are given: the
// count line, then the operators as matrices (Isy 1), Shubnikov operators
// (Isy 2) or texts with basis functions (Isy -2) or magnetic matrices.
bool Phase_Reader::Operators() {
    using namespace LTCX_Crystallographic_Symmetry;
    const int jbt = std::abs(codes.Jbt);
    const bool basis = codes.Isy == -2;
    // Set to 0 first, so that a count line which has no such field does not leave the value of an
    // earlier reading.
    ph.DepMat = 0;
    if (jbt == 15) {
        // Its header has no room for the number of basis functions.
        if (basis) return Fail({" A modulated phase takes no basis functions (Isy -2). Phase: " + P3()});
        if (!Fields(Kvc_Block::Modulated_Counts, 1)) return false;
    } else if (basis) {
        if (!Fields(Kvc_Block::Basis_Counts, 1)) return false;
        if (ph.N_Bas < 0 || ph.N_Bas > 12) return Fail({" At most 12 basis functions. Phase: " + P3()});
        std::array<int, 12>& r = ph.Real_Imag_Ind;
        if (!in.Items("iiiiiiiiiiii", r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8], r[9], r[10], r[11]))
            return false;
        // Only the indicators of the functions given are kept (and written).
        for (int k = ph.N_Bas; k < 12; ++k) r[std::size_t(k)] = 0;
    } else if (!Fields(Kvc_Block::Symmetry_Counts, 1)) {
        return false;
    }
    // A centre code of 0 is taken as 1, as in Symbol_Group_Tables, because Cen is a factor of the
    // multipliers set at the end.
    ph.Cen = std::max(ph.Cen, 1);
    if (codes.Isy == 2) ph.MagMat = 1;
    const bool magnetic = jbt == 1 || jbt == 5 || jbt == 10 || jbt == 15;
    if (basis && magnetic) {
        // The limit of 9 holds for this phase and the earlier magnetic ones together, counted by
        // magnitude because a negative MagMat only says that imaginary parts follow. Earlier
        // phases of 4 and -3 leave room for 2 here.
        int total = std::abs(ph.MagMat);
        for (int q = 1; q < p; ++q) {
            const int jq = std::abs(job.stfac.phase[std::size_t(q - 1)].Jbt);
            if (jq == 1 || jq == 5 || jq == 10 || jq == 15) total += std::abs(job.phase.phase[std::size_t(q - 1)].MagMat);
        }
        if (total > 9) return Fail({" Too many irreducible representations. Phase: " + P3()});
    }
    // A phase that is not magnetic has its count cleared before the limits are tested, so a number
    // left on its line neither stops the reading nor asks for matrix lines.
    if (!magnetic) ph.MagMat = 0;
    if (std::abs(ph.MagMat) > 8 || (!basis && ph.MagMat < 0))
        return Fail({" Too many magnetic rotation matrices in phase " + Fmt_I(p, 2)});
    if (ph.DepMat < 0 || ph.DepMat > 8)
        return Fail({" Too many atomic shifts rotation matrices in phase " + Fmt_I(p, 2)});
    if (ph.Nsym < 1 || ph.Nsym > 384) return Fail({" The number of operators must be 1 to 384. Phase: " + P3()});
    Phase_Crystal_Entry& cr = job.crystal.phase[std::size_t(p - 1)];
    std::vector<std::string> texts;
    cr.Mag_Rot.clear();
    cr.Mag_Phase.clear();
    cr.Mag_Index.clear();
    cr.Basis_Real.clear();
    cr.Basis_Imag.clear();
    cr.Dep_Index.clear();
    cr.Dep_Phase.clear();
    std::vector<Mat3<int>> dep_rot;
    // This list serves here as the store of the operator lines as written. Only lines read through
    // next go into it; those of Isy 1 are read as numbers by another route.
    ph.Magnetic_SG_Lines.clear();
    bool generators = false, integer_form = false;
    // A matrix given as nine integers is a rotation of the cell only with
    // entries -1, 0 and 1, determinant +-1 and a finite order; refused at its line.
    const std::string No_Rotation =
        " The matrix is no crystallographic rotation (entries -1, 0 and 1, determinant 1 or -1, finite order)";
    // The next data line, kept as a group line.
    const auto next = [&](std::string& line) {
        if (!in.Raw_Data(line)) return Fail({"  Error reading the symmetry operators of phase " + Fmt_I(p, 2)});
        if (int(ph.Magnetic_SG_Lines.size()) >= N_MAG_SG_LINES)
            return Fail({" Too many symmetry lines (at most " + std::to_string(N_MAG_SG_LINES) + "). Phase: " + P3()});
        ph.Magnetic_SG_Lines.push_back(Cut(line, 256));
        return true;
    };
    // One matrix line of an operator: nine integers and the phase (Isy 1), or
    // a text after its keyword.
    const auto matrix_line = [&](const char* key, const char* what, Mat3<int>& m, float& phase) {
        if (codes.Isy == 1) {
            if (!in.Items("iiiiiiiiif", m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2],
                          phase))
                return false;
            if (!Unit_Entry_Rotation(m))
                return Fail({No_Rotation, " Error in the " + std::string(what) + " of phase " + Fmt_I(p, 2)});
            return true;
        }
        std::string line;
        if (!next(line)) return false;
        Init_Err_Symm();
        const std::string u = U_Case(line);
        // The keyword may be missing: if the line starts with it, in either case, its 4 characters
        // are cut off, otherwise the whole line is the operator.
        Read_Msymm(u.rfind(key, 0) == 0 ? std::string_view(line).substr(4) : std::string_view(line), m, phase);
        if (ERR_Symm)
            return Fail({" " + std::string(Trimmed(ERR_Symm_Mess)), " Error in the " + std::string(what) + " of phase " + Fmt_I(p, 2)});
        return true;
    };
    for (int k = 1; k <= ph.Nsym; ++k) {
        Mat3<int> r{};
        Vec3<float> t{};
        Init_Err_Symm();
        if (codes.Isy == 1) {
            if (!in.Items("iiifiiifiiif", r[0][0], r[0][1], r[0][2], t[0], r[1][0], r[1][1], r[1][2], t[1], r[2][0],
                          r[2][1], r[2][2], t[2]))
                return false;
            if (!Unit_Entry_Rotation(r))
                return Fail({No_Rotation, " Error in the symmetry operators of phase " + Fmt_I(p, 2)});
        } else {
            std::string line;
            if (!next(line)) return false;
            // The first operator line alone decides whether the list is one of generators; the
            // keywords of later lines do not change it.
            if (k == 1) generators = Generator_Line(line);
            if (codes.Isy == 2) {
                std::string body = line;
                if (const std::size_t bang = body.find('!', 1); bang != std::string::npos) body.erase(bang);
                std::array<std::string, 5> words;
                int count = 0;
                LTCX_String_Utilities::GetWord(body, words, count);
                // The words are the keyword, the operator, and perhaps a magnetic part and one
                // more. "SYMM x,y,z,-1" has two words, with the time inversion after the last
                // comma; "SYMM x,y,z u,v,w" and "SYMM x,y,z -1" have three.
                if (count < 2 || count > 4)
                    return Fail({" Error in Shubnikov operator: " + std::string(Trimmed(line)) + ", for phase: " + Fmt_I(p, 2)});
                Mat3<int> mr{};
                int tr = 0;
                // integer_form carries over from earlier operators: once a separate integer has
                // been read as time inversion, the third word of every later operator is read as
                // an integer too.
                bool plain_time = count == 2 || integer_form;
                std::string op = words[1];
                std::string mag = count >= 3 ? words[2] : std::string();
                if (count == 2) {
                    const std::size_t c = op.rfind(',');
                    if (c == std::string::npos ||
                        !Read_Free(std::string_view(op).substr(c + 1), std::span<int>(&tr, 1)))
                        return Fail({" Error Reading the time inversion part of the operator: " + op +
                                     "  for phase: " + Fmt_I(p, 2)});
                    op.erase(c);
                }
                Read_Xsym(op, 1, r, t);
                if (count >= 3 && !integer_form) {
                    const std::string um = U_Case(mag);
                    if (um.find("MX") != std::string::npos) {
                        std::string m;
                        // Brings the moment notation into the letters that Read_Msymm is given
                        // elsewhere: the m is dropped and x, y, z become u, v, w, so "-mx,my,mz"
                        // turns into "-u,v,w".
                        for (char ch : mag) {
                            if (ch == 'm' || ch == 'M' || ch == ' ') continue;
                            const char lc = LTCX_Ascii::Lower(ch);
                            m += lc == 'x' ? 'u' : lc == 'y' ? 'v' : lc == 'z' ? 'w' : ch;
                        }
                        mag = m;
                    }
                    if (um.find('U') != std::string::npos || um.find("MX") != std::string::npos) {
                        float phase = 0;
                        // A phase of zero is appended because the matrix is read together with a
                        // phase.
                        Read_Msymm(mag + ",0.0", mr, phase);
                    } else {
                        plain_time = true;
                    }
                }
                if (plain_time && count >= 3) {
                    if (!Read_Free(mag, std::span<int>(&tr, 1)))
                        return Fail({" Error Reading the time inversion part of the operator: " + mag +
                                     "  for phase: " + Fmt_I(p, 2)});
                    integer_form = true;
                }
                if (plain_time) {
                    // A moment is an axial vector, so its matrix is the rotation times its
                    // determinant times the time inversion. For the mirror diag(1,1,-1) with tr 1,
                    // f is -1 and the matrix is diag(-1,-1,1): the component along the mirror
                    // normal is kept. With tr -1 all three signs are reversed.
                    const int f = LTCX_Math_3D::Determ_A_I(r) * tr;
                    for (int i = 0; i < 3; ++i)
                        for (int j = 0; j < 3; ++j) mr[std::size_t(i)][std::size_t(j)] = f * r[std::size_t(i)][std::size_t(j)];
                }
                cr.Mag_Rot.push_back(mr);
                cr.Mag_Phase.push_back(0.0f);
            } else {
                // The operator follows its keyword ("SYMM", "GEN") after any
                // number of blanks: "GEN x,y,-z" as well as "SYMM  x,y,z".
                std::string_view op;
                LTCX_Structure_Files::Detail::First_Word(line, &op);
                Read_Xsym(op, 1, r, t);
            }
        }
        if (ERR_Symm)
            return Fail({" " + std::string(Trimmed(ERR_Symm_Mess)), " Error in the symmetry operators of phase " + Fmt_I(p, 2)});
        // The text is made anew from the matrix and translation, so all input forms continue in
        // the same notation, and what follows works from these texts.
        texts.push_back(Get_SymSymbI(r, t));
        if (codes.Isy == 2) continue;
        if (basis && magnetic) {
            // Every operator is followed by one line per representation, or by two, real and then
            // imaginary, when MagMat is negative: -2 means 4 lines. A line holds 3 numbers per
            // basis function after 4 characters of keyword. The vectors are appended in reading
            // order, so a place in the list follows from operator, representation and function in
            // that order.
            for (int rep = 0; rep < std::abs(ph.MagMat); ++rep)
                for (int part = 0; part < (ph.MagMat < 0 ? 2 : 1); ++part) {
                    std::string line;
                    if (!next(line)) return false;
                    std::vector<float> v(std::size_t(3 * ph.N_Bas));
                    if (!Read_Free(line.size() > 4 ? std::string_view(line).substr(4) : std::string_view(), v))
                        return Fail({std::string(part == 0 ? " Error Reading BASR!" : " Error Reading BASI!") +
                                     " ...less Basis Functions than asked. Phase: " + Fmt_I(p, 2)});
                    for (int b = 0; b < ph.N_Bas; ++b)
                        (part == 0 ? cr.Basis_Real : cr.Basis_Imag)
                            .push_back({v[std::size_t(3 * b)], v[std::size_t(3 * b + 1)], v[std::size_t(3 * b + 2)]});
                }
            continue;
        }
        // The displacement matrices of a modulated phase come before the
        // magnetic ones, DepMat per operator.
        for (int m = 1; m <= ph.DepMat; ++m) {
            Mat3<int> dr{};
            float phase = 0;
            if (!matrix_line("DSYM", "displacement matrices", dr, phase)) return false;
            dep_rot.push_back(dr);
            cr.Dep_Phase.push_back(phase);
        }
        for (int m = 1; m <= ph.MagMat; ++m) {
            Mat3<int> mr{};
            float phase = 0;
            if (!matrix_line("MSYM", "magnetic matrices", mr, phase)) return false;
            cr.Mag_Rot.push_back(mr);
            cr.Mag_Phase.push_back(phase);
        }
    }
    // Each magnetic matrix by its signed row among all 36 tabulated rotations;
    // one that is none of them is reported and left as 0.
    if (magnetic && !basis)
        for (const Mat3<int>& mr : cr.Mag_Rot) {
            int isl = 0;
            SearchOp(mr, 1, 36, isl);
            if (ERR_Symm) {
                WRITE_MESSAGE(job, ERR_Symm_Mess);
                Init_Err_Symm();
            }
            cr.Mag_Index.push_back(isl);
        }
    // Each displacement matrix by its signed row among the 36 tabulated
    // rotations; one that is none of them would move the atoms by another
    // matrix, so it stops the reading.
    for (std::size_t e = 0; e < dep_rot.size(); ++e) {
        int isl = 0;
        Init_Err_Symm();
        SearchOp(dep_rot[e], 1, 36, isl);
        // The message works out the place from the running number. With DepMat 2, e = 5 is matrix
        // 2 of operator 3. DepMat cannot be 0 here, since the list would then be empty.
        if (ERR_Symm || isl == 0)
            return Fail({" Displacement matrix" + Fmt_I(int(e) % ph.DepMat + 1, 2) + " of operator" +
                             Fmt_I(int(e) / ph.DepMat + 1, 4) + " is not a tabulated rotation",
                         " Error in the displacement matrices of phase " + Fmt_I(p, 2)});
        cr.Dep_Index.push_back(isl);
    }
    // The centring of the symbol's group ("R -3 m:r" has none).
    Latsym_Of_Group(ph.SpaceGroup_Symbol);
    const int n = std::max(Nlat, 1);
    // A crystal phase's record holds the group its operators form with the
    // centring of the symbol and, for Cen 2, the inversion at the origin
    // (generators or not), so that its listing, files and multiplicities are
    // the group's; the structure factors sum one operator of each coset of
    // the centrings and the centre, which are their multipliers.
    const bool crystal = !magnetic && !basis && codes.Isy != 2 && ph.DepMat == 0;
    // The magnetic and displacement matrices belong to the operators given;
    // those of the operators generated would be unknown.
    if (generators && !crystal)
        return Fail({" Generators (GEN) are taken only for a phase without magnetic or displacement matrices:"
                     " give every operator. Phase: " + P3()});
    // Two lists are carried on from here. built goes to the space-group record and texts becomes
    // SpG_Operators. They are equal unless the phase is a crystal one; then built is the whole
    // group and texts the coset heads.
    std::vector<std::string> built = texts;
    if (crystal) {
        // The coset heads lead the record, as they lead a group built from
        // its symbol; an operator given keeps its text.
        std::vector<std::string> heads;
        bool whole = true;
        if (!Operator_Lines_Group(ph.SpaceGroup_Symbol, texts, ph.Cen == 2, heads, built, whole))
            return Fail({" The operators of phase " + Fmt_I(p, 2) + " generate a group of more than 384 operators",
                         " Error in the symmetry operators of phase " + Fmt_I(p, 2)});
        // Generators are expected to be fewer than the group, so the message is kept for lists
        // that were given as operators and turn out to be incomplete.
        if (!whole && !generators)
            WRITE_MESSAGE(job, " The operators of phase" + Fmt_I(p, 3) + " are not a whole group: the" +
                                   Fmt_I(int(built.size()), 4) + " operators they generate are taken");
        texts = std::move(heads);
        // Nsym was the number of lines to read and is now the number of coset heads, which may be
        // smaller or larger; a loop over the lines of the file must be finished by this point.
        ph.Nsym = int(texts.size());
    }
    Init_Err_Symm();
    Set_SpaceGroup(ph.SpaceGroup_Symbol, cr.SpG, built, int(built.size()), "FIX");
    if (ERR_Symm)
        return Fail({" " + std::string(Trimmed(ERR_Symm_Mess)), " Error in the symmetry operators of phase " + Fmt_I(p, 2)});
    ph.Fixed_Operator_List = !generators;
    ph.Operator_Group = crystal;
    cr.SpG_Operators = std::move(texts);
    // The multiplicity factors, and the centrings the operator list is
    // reduced by: none when no magnetic matrices are given.
    Latsym_Of_Group(ph.SpaceGroup_Symbol);
    // With n = 2 and Cen = 2, a phase without magnetic matrices gets F_Mult 4 and Fsq_Mult 16, and
    // its list is passed on unreduced. With matrices the factors are 2 and 4, the centre being
    // left out, and Operator_Table may drop centring copies, except for Isy 2.
    int n_lattice = n;
    if (ph.MagMat != 0) {
        ph.F_Mult = float(n);
        ph.Fsq_Mult = n * n;
    } else {
        ph.F_Mult = float(n * ph.Cen);
        ph.Fsq_Mult = (n * ph.Cen) * (n * ph.Cen);
        n_lattice = 1;
    }
    std::vector<Symmetry_Operator_Type> read;
    for (const std::string& text : cr.SpG_Operators) {
        Symmetry_Operator_Type op;
        Read_Xsym(text, 1, op.Rotation, op.Translation);
        read.push_back(op);
    }
    // Laue numbers 8 to 12 select the hexagonal rows of the rotation table. Passing Isy, which is
    // not 0 here, keeps the improper operators in the list even when Cen is 2.
    Operator_Table(job, p, read, n_lattice, ph.Laue >= 8 && ph.Laue <= 12, codes.Isy, ph.Cen);
    if (codes.Isy == 1) ph.Magnetic_SG_Lines.clear();
    return true;
}

}  // namespace

bool Generator_Line(std::string_view line) { return U_Case(std::string(Stripped(line).substr(0, 3))) == "GEN"; }

// Reads the head of phase p in the order of the file and stops at the first error, which stays
// recorded in the reader. The earlier phases must have been read already, because the atom total,
// the domain sets and the count of representations all look back at them.
void READ_KVC_PHASE(Job_State& job, Kvc_Lines& in, int p) {
    Phase_Entry& ph = job.phase.phase[std::size_t(p - 1)];
    Phase_Reader r{job, in, p, ph, job.stfac.phase[std::size_t(p - 1)]};
    std::string line;
    for (;;) {
        if (!in.Raw(line)) {
            r.Fail({" Error reading the phase name in KVC file. Phase: " + r.P3()});
            return;
        }
        // Only lines that start with ! are passed over; a blank line is accepted as an empty name.
        if (!line.empty() && line[0] == '!') continue;
        break;
    }
    ph.Name = Cut(line, 164);
    // The word in the phase name has the same effect as the MAG_ONLY command.
    if (U_Case(Left(ph.Name)).find("MAG_ONLY") != std::string::npos) ph.Mag_Only = true;
    if (!r.Commands() || !r.Flag_Lines()) return;
    r.Derived();
    if (!r.Distance_Lines()) return;
    const int jbt = std::abs(r.codes.Jbt);
    if (jbt == 3 && !r.File_Hkl_Lines()) return;
    if (jbt == 3 && ph.Nat > 0) {
        r.Fail({" A profile-matching phase with Jbt 3 or -3 takes no atoms (give Nat 0). Phase: " + r.P3()});
        return;
    }
    int total = 0;
    // Includes this phase, whose Nat is known since Flag_Lines. The atoms of all phases share one
    // table of NATS places, so the test has to be made before any atom is read.
    for (int q = 1; q <= p; ++q) total += job.phase.phase[std::size_t(q - 1)].Nat;
    if (total > NATS) {
        r.Fail({" Too many atoms: at most " + Fmt_I(NATS, 3) + " in all phases. Phase: " + r.P3()});
        return;
    }
    r.Space_Group_Line();
}

}  // namespace Korvel
