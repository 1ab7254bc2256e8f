// A magnetic space group from the magnetic space-group database.
#include <algorithm>
#include <string>

#include "magnetic/magnetic_database.hpp"
#include "magnetic/magnetic_group_support.hpp"
#include "magnetic/magnetic_symmetry.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/math_3d.hpp"
#include "math/norms.hpp"

namespace LTCX_Magnetic_Symmetry {

namespace {

using namespace detail;
namespace DB = LTCX_Magnetic_Database;
using LTCX_Error::Set_Error;
using LTCX_Text::Trimmed;

// Releases the database tables on every way out unless the caller keeps them.
struct Database_Release {
    bool keep;
    ~Database_Release() {
        if (!keep) DB::Dealloc_Magnetic_Data();
    }
};

std::string Without_Blanks(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != ' ') out.push_back(c);
    return out;
}

// The point-group symbol of a BNS symbol read from position `from` (0-based):
// glides become m, screw subscripts are dropped, primes stay.
std::string Point_Group_From(std::string_view bns, std::size_t from) {
    std::string s(bns.substr(std::min(from, bns.size())));
    for (std::size_t i = 0; i < s.size(); ++i) {
        switch (s[i]) {
            case 'a':
            case 'b':
            case 'c':
            case 'd':
            case 'e':
            case 'g':
            case 'n':
                s[i] = 'm';
                break;
            case '_':
                s[i] = ' ';
                if (i + 1 < s.size()) s[++i] = ' ';
                break;
            default:
                break;
        }
    }
    return Without_Blanks(s);
}

std::string Parent_From_Symbol(std::string_view symbol, int type) {
    std::string s(symbol.substr(0, std::min<std::size_t>(symbol.size(), 20)));
    if (type == 2) {
        // Drop the trailing 1'.
        for (int n = 0; n < 2 && !s.empty(); ++n) {
            s.resize(LTCX_Text::Len_Trim(s));
            if (!s.empty()) s.pop_back();
        }
    } else if (type == 4) {
        // The OG lattice subscript: P_2s, or C_P.
        const std::size_t last = (s.size() > 2 && s[2] == '2') ? 3 : 2;
        for (std::size_t i = 1; i <= last && i < s.size(); ++i) s[i] = ' ';
    }
    std::replace(s.begin(), s.end(), '\'', ' ');
    return Without_Blanks(s);
}

const char* Crystal_System_Of(int n) {
    if (n <= 7) return "Triclinic";
    if (n <= 98) return "Monoclinic";
    if (n <= 660) return "Orthorhombic";
    if (n <= 1230) return "Tetragonal";
    if (n <= 1338) return "Trigonal";
    if (n <= 1502) return "Hexagonal";
    if (n <= 1651) return "Cubic";
    return "Unknown";
}

// Parent symbol, optional number and transformation from the parent.
void Read_Parent(std::string_view text, Magnetic_Space_Group_Type& g) {
    std::string rest(LTCX_Text::Stripped(text));
    auto next_word = [&rest]() {
        const std::size_t b = std::min(rest.find(' '), rest.size());
        std::string word = rest.substr(0, b);
        rest = std::string(LTCX_Text::Stripped(std::string_view(rest).substr(b)));
        return word;
    };
    g.Parent_Symbol = Clean_Field(next_word(), 20);
    const std::string word = next_word();
    int number = 0;
    if (Read_Int(word, number)) {
        g.Parent_Number = number;
        g.Trans_From_Parent = Clean_Field(next_word(), 80);
    } else {
        g.Parent_Number = 0;
        g.Trans_From_Parent = Clean_Field(word, 80);
    }
}

}  // namespace

void Set_Magnetic_Space_Group(std::string_view spg, std::string_view setting, Magnetic_Space_Group_Type& g,
                              std::optional<std::string_view> parent, bool mcif, bool keep_database,
                              std::optional<bool> to_standard, Magnetic_Symbol_Kind symbol_kind) {
    g = Magnetic_Space_Group_Type{};
    Init_Err_MagSym();
    const Database_Release release{keep_database};
    // Tables kept in memory by an earlier call are used as they are.
    const DB::MagDB_Store* store = DB::MagDB_Tables();
    if (!store) {
        DB::Alloc_Magnetic_Data();
        DB::Read_Magnetic_Data();
        store = DB::ERR_MagDB ? nullptr : DB::MagDB_Tables();
    }
    if (!store) {
        // Building from tables that were not filled would give a group that
        // looks valid; the reader's own message says what is missing.
        Set_Error(ERR_MagSym, ERR_MagSym_Mess,
                  " => The magnetic database could not be read: " +
                      std::string(LTCX_Text::Stripped(DB::ERR_MagDB_Mess)));
        return;
    }

    // 2. The group: an integer is its number, anything else a symbol.
    int n = 0;
    if (Read_Int(spg, n)) {
        if (n < 1 || n > DB::MagDB_Num_Groups) {
            Set_Error(ERR_MagSym, ERR_MagSym_Mess,
                      " => The number of the Shubnikov group: " + LTCX_Format::Fmt_I(n, 4) + " is illegal!");
            return;
        }
    } else {
        // Whole symbols only; BNS symbols are unique, OG symbols may repeat
        // the BNS symbol of another group, so they come second.
        const std::string_view key = Trimmed(spg);
        if (symbol_kind != Magnetic_Symbol_Kind::OG)
            for (int i = 0; i < DB::MagDB_Num_Groups && n == 0; ++i)
                if (store->Groups[i].BNS_Symbol == key) n = i + 1;
        if (symbol_kind != Magnetic_Symbol_Kind::BNS)
            for (int i = 0; i < DB::MagDB_Num_Groups && n == 0; ++i)
                if (store->Groups[i].OG_Symbol == key) n = i + 1;
        if (n == 0) {
            Set_Error(ERR_MagSym, ERR_MagSym_Mess,
                      " => The BNS or OG symbol: " + std::string(key) + " is illegal! ");
            return;
        }
    }
    const DB::MagDB_Group& entry = store->Groups[n - 1];

    // 3. A setting other than the database one.
    const std::string_view wanted = Trimmed(setting);
    const bool change = !wanted.empty() && wanted != Identity_Setting;

    Magnetic_Space_Group_Type local;
    Magnetic_Space_Group_Type& m = change ? local : g;
    m.Standard_Setting = !change;
    m.Shubnikov_Number = n;
    m.BNS_Number = entry.BNS_Number;
    m.OG_Number = entry.OG_Number;
    m.BNS_Symbol = entry.BNS_Symbol;
    m.OG_Symbol = entry.OG_Symbol;
    m.MagType = entry.Group_Type;
    if (m.MagType >= 1 && m.MagType <= 3)
        m.Mag_Point_Group = Point_Group_From(m.BNS_Symbol, 1);
    else if (m.MagType == 4)
        m.Mag_Point_Group = Point_Group_From(m.BNS_Symbol, 3) + "1'";

    m.MCIF_Symbols = mcif;
    m.Magnetic_Cell = true;
    m.Moment_Constraints = false;
    m.Trans_To_Standard = std::string(Identity_Setting);
    m.Trans_From_Standard = std::string(Identity_Setting);

    // 7. Parent group.
    if (parent) {
        Read_Parent(*parent, m);
    } else if (m.MagType == 4) {
        m.Parent_Number = entry.OG_Number_Parts[0];
        m.Parent_Symbol = Parent_From_Symbol(m.OG_Symbol, 4);
    } else {
        m.Parent_Number = entry.BNS_Number_Parts[0];
        m.Parent_Symbol = Parent_From_Symbol(m.BNS_Symbol, m.MagType);
    }

    m.Crystal_System = Crystal_System_Of(n);
    m.Lattice_Type = m.BNS_Symbol.substr(0, m.MagType == 4 ? 3 : 1);
    m.Lattice_Symbol = m.Lattice_Type;

    // 10. Centring vectors: the lattice rows after the three basis vectors.
    const DB::MagDB_Description& bns = entry.BNS;
    m.Num_Lat = int(bns.Lat_Count) - 2;
    m.Latt_trans.assign(std::size_t(std::max(m.Num_Lat, 1)), Vec3<float>{});
    for (int j = 3; j < int(bns.Lat_Count); ++j) {
        const DB::MagDB_Lattice_Vector& v = store->Lattice[bns.First_Lat + j];
        for (int i = 0; i < 3; ++i) m.Latt_trans[j - 2][i] = float(v.Vec[i]) / float(v.Den);
    }

    // 11. The general position. A grey group lists each position once, with
    // a zero moment (no moment survives 1'): its operators are the positions
    // without, then with time reversal, and the moment matrices follow from
    // the rotations.
    const DB::MagDB_Site& general = store->Sites[bns.First_Site];
    const bool grey = m.MagType == 2;
    const int positions = int(general.Pos_Count);
    const int listed = grey ? 2 * positions : positions;
    m.Multip = grey ? 2 * general.Mult : general.Mult;
    if (m.Num_Lat < 1 || listed < 1 || m.Multip != listed * m.Num_Lat) {
        Set_Error(ERR_MagSym, ERR_MagSym_Mess,
                  " => The magnetic database is inconsistent for group " + std::to_string(n) +
                      ": multiplicity differs from listed positions times centrings");
        g = Magnetic_Space_Group_Type{};
        return;
    }
    m.SymOp.resize(std::size_t(m.Multip));
    m.MSymOp.resize(std::size_t(m.Multip));
    m.SymopSymb.resize(std::size_t(m.Multip));
    m.MSymopSymb.resize(std::size_t(m.Multip));
    int anti = 0;
    for (int k = 0; k < listed; ++k) {
        const DB::MagDB_Position& pos = store->Positions[general.First_Pos + (k % positions)];
        const DB::MagDB_Mat& xyz = store->Matrices[pos.Xyz];
        const DB::MagDB_Mat& mom = store->Matrices[pos.Mom];
        Symmetry_Operator_Type& op = m.SymOp[k];
        Magnetic_Operator_Type& mop = m.MSymOp[k];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                op.Rotation[i][j] = xyz[j * 3 + i];  // stored with the row index fastest
                mop.Rotation[i][j] = mom[j * 3 + i];
            }
        for (int i = 0; i < 3; ++i) op.Translation[i] = float(pos.Trans[i]) / float(pos.Den);
        if (grey) {
            const int time = k < positions ? 1 : -1;
            const int d = LTCX_Math_3D::Determ_A_I(op.Rotation);
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) mop.Rotation[i][j] = time * d * op.Rotation[i][j];
        }
        mop.Phase = float(Time_Reversal(op.Rotation, mop.Rotation));
        Operator_Texts(op.Rotation, mop.Rotation, op.Translation, mcif, m.SymopSymb[k], m.MSymopSymb[k]);
        if (!grey && Is_Identity(op.Rotation) && mop.Phase < 0.0f) ++anti;
    }

    // 12. The listed positions again for every further centring vector.
    for (int c = 1; c < m.Num_Lat; ++c) {
        for (int k = 0; k < listed; ++k) {
            const int to = c * listed + k;
            m.SymOp[to].Rotation = m.SymOp[k].Rotation;
            for (int i = 0; i < 3; ++i)
                m.SymOp[to].Translation[i] =
                    LTCX_Math_General::Modulo_Lat(m.SymOp[k].Translation[i] + m.Latt_trans[c][i]);
            m.MSymOp[to] = m.MSymOp[k];
            m.MSymopSymb[to] = m.MSymopSymb[k];
            m.SymopSymb[to] = Xyz_Text(m.SymOp[to].Rotation, m.SymOp[to].Translation);
        }
    }

    // 13. Anti-translations: pure translations combined with time reversal.
    m.Num_aLat = anti * m.Num_Lat;
    m.aLatt_trans.clear();
    m.aLatt_trans.reserve(std::size_t(m.Num_aLat));
    if (m.MagType != 2)
        for (int k = 0; k < m.Multip; ++k)
            if (Is_Identity(m.SymOp[k].Rotation) && m.MSymOp[k].Phase < 0.0f)
                m.aLatt_trans.push_back(m.SymOp[k].Translation);

    // 14. Centrosymmetry, over the listed positions.
    Classify_Centre(m, listed);
    m.NumOps = m.Centred == 2 ? listed / 2 : listed;

    if (change) Change_Magnetic_Setting(setting, local, g, to_standard);
}

}  // namespace LTCX_Magnetic_Symmetry
