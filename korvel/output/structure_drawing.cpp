// The structure-drawing file of a phase (.sch): the refined cell, atoms and
// operators in the layout of either drawing program the phase's Jvi names.
#include <algorithm>
#include <cctype>

#include "codes/slot_walk.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "output/output.hpp"
#include "output/pending_writers.hpp"
#include "state/atom_tables.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/phase_flags.hpp"
#include "state/run_files.hpp"
#include "state/run_state.hpp"
#include "symmetry/lattice.hpp"
#include "symmetry/space_group_builder.hpp"
#include "math/ascii.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_F_Wide;
using LTCX_Format::Fmt_I;
using LTCX_Text::Fixed_Text;
namespace Sym = LTCX_Crystallographic_Symmetry;

namespace {

// The centring lines of a lattice code (2 A ... 7 F); none for P and Z.
std::vector<const char*> Centring_Lines(int code) {
    // The lines leave out the identity, so a lattice with N centring points gives N - 1 of them:
    // one for A, B, C and I, two for R and three for F.
    switch (code) {
        case 2: return {"X, 1/2+Y, 1/2+Z    "};
        case 3: return {"1/2+X, Y, 1/2+Z    "};
        case 4: return {"1/2+X, 1/2+Y, Z    "};
        case 5: return {"1/2+X, 1/2+Y, 1/2+Z"};
        // These two translations are the obverse setting of a rhombohedral lattice on hexagonal
        // axes.
        case 6: return {"1/3+X, 2/3+Y, 2/3+Z", "2/3+X, 1/3+Y, 1/3+Z"};
        case 7: return {"X, 1/2+Y, 1/2+Z    ", "1/2+X, Y, 1/2+Z    ", "1/2+X, 1/2+Y, Z    "};
        default: return {};
    }
}

bool Digit(char c) { return LTCX_Ascii::Is_Digit(c); }

// The element and number parts of a label as the second drawing program
// reads them: O1 -> "O" "1  ", Fe12 -> "Fe" "12", Ow -> "Ow" " 1".
void Split_Drawing_Label(std::string_view label, std::string& element, std::string& number) {
    // Six characters are guaranteed from here on, so positions 1 and 2 can be tested even for a
    // label of one letter.
    std::string l = Fixed_Text(label, 6);
    // A digit in second place means a one-letter element: O12 gives "O" and "12 ". Either way the
    // two parts total four characters, which keeps the coordinates behind them in fixed columns.
    if (Digit(l[1])) {
        element = l.substr(0, 1);
        number = l.substr(1, 3);
        return;
    }
    element = l.substr(0, 2);
    // A two-letter start without a digit behind it gets the number 1, and anything in the next two
    // places of the label is overwritten.
    if (!Digit(l[2])) l.replace(2, 2, " 1");
    number = l.substr(2, 2);
}

}  // namespace

// Collects title, symbol, lattice and cell first, as both layouts use them, and then writes the
// layout for Jvi 1 or 2. Another Jvi leaves the file without any of these lines.
void WRITE_SCH(Job_State& job, int k) {
    const Phase_Entry& ph = job.phase.phase[std::size_t(k - 1)];
    const Phase_Crystal_Entry& cr = job.crystal.phase[std::size_t(k - 1)];
    OPEN_RUN_FILE(job, 15, 1, k);
    // An error from opening has to be dealt with before the stream is fetched and written to.
    if (job.run.RUN_ERROR) STOP_WARNING(job, job.run.RUN_ERROR_TEXT, true);
    std::ostream& f = job.run.files.Out(18);
    const std::string title = Fixed_Text(ph.Name, 70), symbol = LTCX_Text::Padded_Text(Phase_Group_Label(job, k), 20);
    Sym::Latsym_Of_Group(ph.SpaceGroup_Symbol);  // "R -3 m:r" is primitive
    // Nlat, Inlat and Lat_Ch are shared values that the call above sets for this group, so they
    // must be read before another group is looked up. A single lattice point counts as code 1,
    // which has no centring lines.
    const int lattice = Sym::Nlat > 1 ? Sym::Inlat : 1;
    const char letter = Sym::Lat_Ch.empty() ? ' ' : Sym::Lat_Ch[0];
    std::string cell = "CELL ";
    for (int a = 0; a < 3; ++a) cell += Fmt_F_Wide(cr.Cell.lengths[std::size_t(a)], 10, 4);
    for (int a = 0; a < 3; ++a) cell += Fmt_F_Wide(cr.Cell.angles[std::size_t(a)], 10, 4);
    // The atoms of the phase are numbers first + 1 to first + nat; the label array counts from 0
    // and therefore uses first + m - 1.
    const int first = Code_Slots::Atom_Offset(job, k), nat = Code_Slots::Atom_Count(job, k);
    auto xyz = [&](int a) {
        std::string s;
        for (int c = 1; c <= 3; ++c) s += Fmt_F(job.atoms.value[Atom_Tables::Index(a, c)], 10, 5);
        return s;
    };
    if (ph.Jvi == 1) {
        f << "TITL " << title << "\nRemark: " << symbol << '\n' << cell << '\n';
        // The atom lines form one record list: no atoms leave one empty line.
        if (nat == 0) f << '\n';
        for (int m = 1; m <= nat; ++m)
            f << "ATOM " << Fixed_Text(job.atoms.Label[std::size_t(first + m - 1)], 6) << ' ' << xyz(first + m) << '\n';
        // Nsym is held to the operators actually stored, and a negative value gives none.
        const int nsym = std::clamp(ph.Nsym, 0, int(cr.SpG.SymOp.size()));
        for (int s = 0; s < nsym; ++s) {
            const auto& op = cr.SpG.SymOp[std::size_t(s)];
            f << "SYMM ";
            // Each row of an operator puts its translation before its three rotation elements.
            for (std::size_t r = 0; r < 3; ++r) {
                f << Fmt_F(op.Translation[r], 12, 6);
                for (std::size_t c = 0; c < 3; ++c) f << Fmt_I(op.Rotation[r][c], 4);
            }
            f << '\n';
        }
        // Cen 2 adds the inversion as one duplicate; 1-X differs from -X by a whole cell, so the
        // copy falls inside the cell.
        if (ph.Cen == 2) f << "DUPL  1-X,1-Y,1-Z\n";
        for (const char* line : Centring_Lines(lattice)) f << "DUPL " << line << '\n';
        f << "BOX    0.05  0.05  0.05\nADD\nEND\n";
    } else if (ph.Jvi == 2) {
        f << "TITL " << title << "   " << letter << '\n' << cell << "\nSPGR " << symbol << '\n'
          << "FORM 4\nVIEW 1 0 0\nXYZR  -0.2 1.2 -0.2 1.2 -0.20 1.20\nOCTA 90 10 2.1 0.1\nTETR 109 10 1.7 0.36\n"
          << "SHAD -1 \nBZRR 3.25 !Put here the correct information\nPARA 1 1 1 1 1 1 1 3.3\nEND\n";
        std::string element, number;
        for (int m = 1; m <= nat; ++m) {
            Split_Drawing_Label(job.atoms.Label[std::size_t(first + m - 1)], element, number);
            f << element << ' ' << number << xyz(first + m) << '\n';
        }
    }
    // Closing can fail as well, so the error state is asked once more afterwards.
    CLOSE_RUN_FILE(job, 18);
    if (job.run.RUN_ERROR) STOP_WARNING(job, job.run.RUN_ERROR_TEXT, true);
}

}  // namespace Korvel
