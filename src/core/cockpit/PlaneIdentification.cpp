/*
 * Guesses which aircraft produced an indication list from a device number and the list's leading
 * element names. A fixed signature table, built once, lists the names expected at the start of the
 * list for each plane and device. IdentifyPlane returns the plane of the first signature for that
 * device whose names agree with the list's prefix, or 0 when none does.
 */
#include "core/cockpit/PlaneIdentification.h"

#include <string_view>
#include <vector>

namespace vantrel {
namespace {

// plane is the number returned on a match; names are compared position by position with the list's
// first elements.
struct Signature {
    int plane;
    int device;
    std::string_view label;
    std::vector<std::string_view> names;
};

// Table order decides ties: IdentifyPlane stops at the first match, so an earlier, looser
// signature hides a later one for the same device.
std::vector<Signature> BuildSignatures() {
    // The nine left-MFD shapes of the F-16C; the right MFD shows the same ones.
    const std::vector<std::vector<std::string_view>> f16Mfd = {
        {"Background_Mask", "FCR_Antenna_Azimuth_Tics_Root"},
        {"Background_Mask", "Placeholder_TEST", "DCLT_Label_PB_id:1"},
        {"Background_Mask", "Placeholder_DTE", "DCLT_Label_PB_id:1"},
        {"Background_Mask", "HSDCenter"},
        {"Background_Mask", "SMS_INV_Pylon1_Lvl1", "SMS_INV_Pylon1_Lvl2"},
        {"Background_Mask", "FCR_OFF_Label"},
        {"Background_Mask", "Placeholder_WPN", "DCLT_Label_PB_id:1"},
        {"Background_Mask", "SMS_INV_Pylon4_Lvl1"},
        {"Background_Mask", "Placeholder_FLCS"},
    };
    std::vector<Signature> t = {
        {1,
         1,
         "HUD",
         {"HUD_glass_lower", "HUD_glass_upper", "upper_left_reflection", "upper_right_reflection"}},
        {1,
         2,
         "L-DDI",
         {"Background_Mask", "MENU_1__id:1", "CautionsAdvisoriesPlaceholder", "AdvisoriesPlaceholder",
          "AdvisoriesLine", "Advisories_mask_open1", "Advisories_mask_open2", "CautionsPlaceholder"}},
        {1, 3, "R-DDI", {"Background_Mask", "MENU_1__id:1"}},
        {1,
         4,
         "HSI",
         {"Background_Mask", "videoSignal_MPD", "MENU_1__id:1", "TACANStationIdentification",
          "Track_and_North_Up_Root"}},
        {1, 5, "Engine Panel", {"txt_RPM_R", "txt_RPM_L", "txt_TEMP_R", "txt_TEMP_L"}},
        {1, 6, "UFC", {"UFC_MainDummy", "UFC_mask", "UFC_OptionDisplay1", "UFC_OptionCueing1"}},
        {3, 1, "MPCDL", {"MPCDL"}},
        {3, 3, "UFC", {"UFC_DISPLAY", "ufc_chnl_1_m", "ufc_chnl_2_m"}},
        {3,
         4,
         "ODU",
         {"ODU_DISPLAY", "ODU_Option_1_Text", "ODU_Option_2_Text", "ODU_Option_3_Text", "ODU_Option_4_Text"}},
        {3, 5, "UVHF", {"UVHF_DISPLAY", "uvhf_channel"}},
        {2, 1, "DDI", {"lower_left_corner", "Background", "2.lower_left_corner"}},
        {2, 3, "CDU", {"LowerLeftCornerCDU"}},
        {2, 4, "Clock", {"txtHours", "txtColon", "txtMinutes", "txtSeconds", "txtC"}},
        {2,
         5,
         "HUD?",
         {"SymbologyBox", "total_field_of_view", "AltitudeWarnOrigin", "Depressible_Pipper",
          "TISL_base_point"}},
        {2, 6, "Noise?", {"CenterOrigin", "2.CenterOrigin", "CentralPoint", "NoiseBar0", "NoiseBar1"}},
        {2, 7, "AAP?", {"txt_UP", "txt_DOWN1", "txt_DOWN2", "txt_DOWN3", "txt_DOWN4"}},
        {6,
         1,
         "HUD",
         {"HUD_glass", "left_reflection", "right_reflection", "HUD_Boresight_Cross", "HUD_FPM_origin"}},
    };
    // The same nine shapes are added for device 4 and again for device 5, all under plane 6.
    for (const auto& names : f16Mfd)
        t.push_back({6, 4, "L-MFD", names});
    for (const auto& names : f16Mfd)
        t.push_back({6, 5, "R-MFD", names});
    t.push_back({6, 6, "UHF", {"UHF Mode Rotary_placeholder"}});
    // These device numbers are also used by other planes, so the plane 4 entries are reached only
    // after the earlier entries for the same device fail.
    t.push_back({4, 1, "1", {"total_field_of_view", "hardware_glass_base"}});
    t.push_back({4, 2, "2", {"fr"}});
    t.push_back({4, 3, "3", {"ABRIS_workspace_common", "hud_only"}});
    t.push_back({4, 4, "4", {"frame", "txt_1", "txt_2"}});
    return t;
}

const std::vector<Signature>& Signatures() {
    static const std::vector<Signature> table = BuildSignatures(); // built once, thread-safe
    return table;
}

// An element name matches when it is the signature name or a prefix of it.
bool Matches(const Signature& s, const IndicationList& list) {
    // Only the shorter of the two lengths is checked, so a list shorter than the signature can
    // still match. A one-element list "Background_Mask" passes every signature that starts with
    // that name.
    std::size_t n = std::min(s.names.size(), list.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::string& name = list[i].name;
        // Each list name must be a prefix of the signature name: an empty name matches any entry,
        // and "MENU_1" matches "MENU_1__id:1".
        if (name.size() > s.names[i].size() || s.names[i].compare(0, name.size(), name) != 0) return false;
    }
    return true;
}

} // namespace

int IdentifyPlane(const IndicationList& list, int deviceNumber) {
    // Example: on device 4, a list holding only "Background_Mask" matches the plane 1 HSI entry
    // first and returns 1, before the plane 6 L-MFD entries are reached.
    if (list.empty()) return 0;
    for (const Signature& s : Signatures())
        if (s.device == deviceNumber && Matches(s, list)) return s.plane;
    return 0;
}

} // namespace vantrel
