// The toolbar's file types, and how a file becomes the current one.
#include <cctype>
#include <filesystem>
#include <system_error>

#include "tkr/toolbar_state.hpp"
#include "tkr/toolbar_text.hpp"

namespace fs = std::filesystem;

namespace TKR {

// The file-type items of the File menu: their sub-menu, text, selector
// filter and the extension whose files enable them.
const std::vector<File_Type_Row>& FILE_TYPE_TABLE() {
    // Each row holds command, sub-menu number, text, filter and extension. Refresh_File_Menus
    // compares the extension exactly, so it needs its dot and its lower case. The filter may offer
    // more than the extension enables: the KVW selector also lists .lcf files, but a folder with
    // only .lcf files leaves that item disabled. The table is built on the first call and shared
    // by reference afterwards.
    static const std::vector<File_Type_Row> table = {
        {40035, 0, "LCF (General Input Files)", "General Input File|*.lcf|", ".lcf"},
        {40126, 0, "DIC (DicVol Input Files)", "DicVOL input Files|*.dic|", ".dic"},
        {40048, 0, "STVX (Strativ files)", "Strativ input File|*.stvx|", ".stvx"},
        {40051, 0, "KVW (Vistaro Files)", "Vistaro File|*.kvw;*.lcf|", ".kvw"},
        {40031, 0, "INP (Fourier Input Files)", "Input Fourier File|*.inp|", ".inp"},
        {40018, 0, "KVC (Korvel Input Control Files)", "Input Control File|*.kvc|", ".kvc"},
        {40037, 0, "RED ( Input Quillane Files)", "Input Quillane File|*.red|", ".red"},
        {40065, 0, "SAT (Input file for Vectrix)", "Input file for Vectrix|*.sat|", ".sat"},
        {40033, 0, "SMB (Input Irvenna Files)", "Input Irvenna File|*.smb|", ".smb"},
        {40019, 1, "DAT (Input Data Files)", "Input Data File|*.dat|", ".dat"},
        {40027, 1, "INT (Integrated Intensity Files)", "Integrated Intensity File|*.int|", ".int"},
        {40021, 1, "SHP (Numerical Profile Files)", "Numerical Profile File|*.shp|", ".shp"},
        {40059, 1, "XY, XYS (XY or XYS files, Instr=10)", "XY/XYS File|*.xy; *.xys|", ".xys"},
        {40029, 2, "ATM (Atom List Files)", "Atom List File|*.atm|", ".atm"},
        {40017, 2, "BAC (Background Files)", "Background File|*.bac|", ".bac"},
        {40032, 2, "DIZ (Output Irvenna Information)", "Output Irvenna File|*.diz|", ".diz"},
        {40036, 2, "BVS ( Bond Valence Information Files)", "Bond Valence Information File|*.bvs|", ".bvs"},
        {40030, 2, "DIS (Geometric Calculations Files)", "Geometric Calculations File|*.dis|", ".dis"},
        {40023, 2, "MIC (Microstructural Information Files)", "Microestructural Information File|*.mic|", ".mic"},
        {40024, 2, "OUT (General Output Information)", "Output General File|*.out|", ".out"},
        {40056, 2, "PKS (Peaks from Fourier Maps)", "Peaks from Fourier Maps|*.pks|", ".pks"},
        {40052, 2, "PRF (Profile Refinement Files)", "Profile Refinement File|*.prf|", ".prf"},
        // Enabled by .sup files, so it offers them (not only *.kup).
        {40066, 2, "SUP (Output File of Vectrix)", "Vectrix Output File|*.sup;*.kup|", ".sup"},
        {40026, 2, "SUB (Profile Output Files)", "Profile Output File|*.sub|", ".sub"},
        {40028, 2, "SYM (Symmetry Output Files)", "Symmetry Output File|*.sym|", ".sym"},
        {40034, 3, "CIF (Crystallographic Information Files)", "Crystallographic Information File|*.cif|", ".cif"},
        {40135, 3, "mCIF (Magnetic CIF)", "Magnetic Crystallographic Information File|*.mcif|", ".mcif"},
        {40022, 3, "COR (Intensity Correction Files)", "Intensity Correction File|*.cor|", ".cor"},
        {40020, 3, "IRF  (Instrumental Resolution Files)", "Instrumental Resolution File|*.irf|", ".irf"},
        {40025, 3, "SUM (Summary Information Files)", "Summary Information File|*.sum|", ".sum"},
        {40131, 3, "TKVC (Info to be pasted in KVC files)", "Info to be Pasted in KVC Files|*.tkvc|", ".tkvc"},
        {40039, 4, "COL (Reflections Files)", "Reflection File|*.col|", ".col"},
        {40042, 4, "FOU ( Structure Factors Files)", "Structure Factors File|*.fou|", ".fou"},
        {40041, 4, "FSQ ( Reflections Data Files)", "Reflections Data File|*.fsq|", ".fsq"},
        {40038, 4, "HKL ( General Reflections Files)", "General Reflections File|*.hkl|", ".hkl"},
        {40057, 4, "MRG (Merged reflection Files)", "Merged reflection File|*.mrg|", ".mrg"},
        {40040, 4, "REJ (Rejected Reflections Files )", "Rejected Reflections File|*.rej|", ".rej"},
    };
    return table;
}

// Cancelling, or a path without a separator, leaves the state as it was. Otherwise the folder part
// becomes the working folder and the bare name goes to Set_Current_File.
void Select_File_Of_Type(LTCX_UI::Kit& kit, TOOLBAR_STATE& st, std::string_view filter) {
    LTCX_UI::File_Request req;
    req.title = "Select Korvel Suite Files";
    req.filter = std::string(filter);
    // The error_code forms are used so that an unreadable or vanished folder does not throw out of
    // a menu command.
    std::error_code ec;
    req.folder = fs::current_path(ec).string();
    const LTCX_UI::File_Choice c = kit.Select_Open_File(req);
    if (!c.confirmed) return;
    // Either separator may end the folder part. "/data/run/a.kvc" is cut at 9, giving the folder
    // "/data/run/" with its separator and the name "a.kvc".
    const std::size_t p = c.path.find_last_of(std::string("/") + st.dir_sep);
    if (p == std::string::npos) return;
    st.work_dir = c.path.substr(0, p + 1);
    // The process moves too, not just the state: Refresh_File_Menus lists the process's current
    // folder, so this decides which items it enables.
    fs::current_path(LTCX_Files::To_Path(st.work_dir), ec);
    // One rule for the job code everywhere: it ends at the last ".".
    Set_Current_File(st, c.path.substr(p + 1));
    // Plain arithmetic on a to z, independent of the locale; digits and other characters stay. It
    // comes before Show_Current_File so that the state passed there already has the capitals.
    for (char& ch : st.file_type)
        if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
    Show_Current_File(kit, st);
}

// The filter is a chain of description and pattern pairs, each part closed by "|", as in the
// table. A new type needs both parts, or the later pairs shift.
void Select_Suite_File(LTCX_UI::Kit& kit, TOOLBAR_STATE& st) {
    Select_File_Of_Type(kit, st,
                        "Input Control Files (*.kvc)|*.kvc|Strativ Input Files (*.stvx)|*.stvx|"
                        "General Input Files (*.lcf)|*.lcf|Cristallographic Information Files (*.cif)|*.cif|"
                        "Input Irvenna Files (*.smb)|*.smb|Fourier Input Files (*.inp)|*.inp|"
                        "General Output Information (*.out)|*.out|");
}

// Only forgets the current file; nothing is deleted on disk. The two status fields are blanked
// along with the state so that they do not go on showing the old file. The working folder stays.
void Remove_Current_File(LTCX_UI::Kit& kit, TOOLBAR_STATE& st) {
    st.code_file.clear();
    st.file_type.clear();
    kit.Set_Status_Text(4, "");
    kit.Set_Status_Text(6, "");
}

// The folder is read once and its extensions are then compared with each row, instead of being
// listed again for every file type. The state is not consulted.
void Refresh_File_Menus(LTCX_UI::Kit& kit, TOOLBAR_STATE& /*st*/) {
    std::vector<std::string> extensions;
    std::error_code ec;
    // A plain ++ could throw, so the loop steps with increment(ec). On an error it ends, and the
    // extensions gathered so far decide; if the folder cannot be opened at all, every item is
    // disabled. The extension starts at the last dot: "a.b.kvc" gives ".kvc".
    for (fs::directory_iterator it(fs::current_path(ec), ec), end; !ec && it != end; it.increment(ec))
        extensions.push_back(it->path().extension().string());
    for (const File_Type_Row& row : FILE_TYPE_TABLE()) {
        bool any = false;
        for (const std::string& e : extensions) any = any || e == row.extension;
        // Called for false as well as true, so items enabled for an earlier folder are switched
        // off again.
        kit.Set_Menu_Enabled(row.command, any);
    }
}

}  // namespace TKR
