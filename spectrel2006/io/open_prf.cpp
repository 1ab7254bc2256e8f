// Opening a profile file: read into the next slot, at most one profile of
// a profile file in the store, the recent-file list.
#include "spectrel2006/io/io.hpp"

namespace Spectrel2006 {

void Open_Prf_File(Kit& kit, S_State& s, std::string_view file) {
    using LTCX_Message_Windows::Show_Error_Message;
    Profile_Store& st = s.store;
    std::string name = Trim(file);
    const std::size_t nul = name.find('\0');
    if (nul != std::string::npos && nul + 2 == name.size()) name.resize(nul);
    if (name.find('\0') != std::string::npos) {
        Show_Error_Message(kit, s.messages, "Trying to select more than one file!");
        return;
    }
    // The slot after the last must exist before it is read into.
    if (st.nperfiles >= Max_Profiles) {
        Show_Error_Message(kit, s.messages, "The maximum number of profiles has been attained!");
        return;
    }
    if (st.PRF_Loaded && (st.ProfilePRFactive < 1 || st.ProfilePRFactive > st.nperfiles)) {
        // A state the interface cannot produce: forget the old profile-file
        // mark and go on as if none were loaded.
        Report_Fault(kit, s, "Fault /spxg_io_files/Open_Prf_File/37");
        st.PRF_Loaded = false;
    }
    const int slot = st.nperfiles + 1;
    Diffraction_Pattern& data = st.Data(slot);
    Profile_Info& info = st.Info(slot);
    int status = -1;
    std::string message;
    Read_Prf_File(s, name, data, info, status, message);
    if (status == -1) {
        Show_Error_Message(kit, s.messages, message);
        Init_Profile_Data(data);
        Init_Profile_Info(info);
        return;
    }

    int target = slot;
    if (st.PRF_Loaded) {
        const int k = st.ProfilePRFactive;
        LTCX_UI::Message_Box box;
        box.text = "The main window contain a PRF profile:\r\r" + Trim(st.Info(k).file_name) +
                   "\r\rDo you want overwrite this profile?";
        box.caption = "Warning";
        box.buttons = LTCX_UI::Buttons::Yes_No;
        box.icon = LTCX_UI::Icon::Question;
        box.default_button = 2;
        target = LTCX_UI::Button_Number(kit.Show_Message_Box(box)) == 1 ? k : 0;
    }
    // The x-space follows a kept profile only. With data profiles beside
    // it, the profile must be admitted into their x-space like any other.
    const int others = st.nperfiles - (st.PRF_Loaded ? 1 : 0);
    if (target != 0) {
        if (others > 0) {
            bool err = false;
            std::string msg;
            Add_Profile(kit, s, data, info, err, msg);
            if (err) {
                if (msg != "Cancelled" && msg != "Load profile cancelled") Show_Error_Message(kit, s.messages, msg);
                target = 0;
            }
        } else {
            const std::string xt = Trim(data.x_legend), yt = Trim(data.y_legend);
            if (!xt.empty() && !yt.empty())
                Set_XSpace(kit, s, data.scattering_variable, true, xt, yt);
            else if (!xt.empty())
                Set_XSpace(kit, s, data.scattering_variable, true, xt);
            else
                Set_XSpace(kit, s, data.scattering_variable, true);
        }
    }
    if (target == slot) {
        st.nperfiles = slot;
        st.Profile_Shown[std::size_t(slot - 1)] = 1;
    } else {
        if (target != 0) {
            Copy_Profile_Data(data, st.Data(target));
            Copy_Profile_Info(info, st.Info(target));
        }
        Init_Profile_Data(data);
        Init_Profile_Info(info);
    }
    if (target == 0 && !st.PRF_Loaded) return;  // refused, nothing loaded from it
    Add_Recent_File(s, name);
    Update_Recent_Files(kit, s);
    st.PRF_Loaded = true;
}

}  // namespace Spectrel2006
