/*
 * Holds the DED page tables. Each page is a constant array of placement rules giving row, column,
 * element name and a normal or inverse attribute. A separate ordered array of selection tests
 * leads from a page's elements to a DedPage. PageRules returns one table and PageTests returns the
 * tests, both as spans over constexpr arrays with static storage, so the spans stay valid for the
 * life of the program. Every rule uses rows 0 to 4 and columns up to 23.
 */
#include "core/cockpit/DedLayouts.h"

#include <array>

namespace vantrel::ded {
namespace {

// Short aliases keep each rule on one line. Every rule's last field is one of these two, and
// paired entries such as "Scratchpad" and "Scratchpad_inv" differ only in it.
constexpr int N = kDedNormal;
// Inverse is used here for asterisk markers, highlighted item numbers and the _inv copy of a
// field. The gap between a pair of asterisk rules is the field's width: asterisks at 13 and 20
// leave six cells.
constexpr int I = kDedInverse;

// Every page is one table of (row, column, element name, attribute); the first rule with the
// element's exact name places it. Positions follow the simulator's own page layout.

// Pages the simulator marks as under development.
constexpr std::array<Rule, 2> kPlaceholder{{
    {1, 4, "TODO remove lbl", N},
    {3, 4, "TODO remove label", N},
}};

// UHF radio. "Secure Voice" is shown ahead of the mode when secure voice is on.
constexpr std::array<Rule, 22> kCom1{{
    {0, 1, "Secure Voice", N},
    {0, 5, "COM 1 Mode", N},
    {0, 13, "Receiver Mode", N},
    {1, 2, "Active Frequency or Channel", N},
    {2, 13, "Asterisks on Scratchpad_lhs", I},
    {2, 14, "Scratchpad", N},
    {2, 14, "Scratchpad_inv", I},
    {2, 20, "Asterisks on Scratchpad_rhs", I},
    {3, 2, "Preset Label", N},
    {3, 6, "Asterisks on PresetChannel_lhs", I},
    {3, 7, "Preset Number", N},
    {3, 7, "Preset Number_inv", I},
    {3, 9, "Asterisks on PresetChannel_rhs", I},
    {3, 17, "TOD Label", N},
    {4, 4, "Asterisks on PresetFrequency_lhs", I},
    {4, 5, "Preset Frequency", N},
    {4, 5, "Preset Frequency_inv", I},
    {4, 11, "Asterisks on PresetFrequency_rhs", I},
    {4, 17, "Asterisks on Band_lhs", I},
    {4, 18, "Bandwidth", N},
    {4, 18, "Bandwidth_inv", I},
    {4, 20, "Asterisks on Band_rhs", I},
}};

// VHF radio; the simulator's frequency element name really is cut short.
constexpr std::array<Rule, 21> kCom2{{
    {0, 1, "Secure Voice", N},
    {0, 8, "COM 2 Mode", N},
    {0, 13, "Receiver Power Status", N},
    {1, 2, "Active Frequency or Channe", N},
    {2, 13, "Asterisks on Scratchpad_lhs", I},
    {2, 14, "Scratchpad", N},
    {2, 14, "Scratchpad_inv", I},
    {2, 20, "Asterisks on Scratchpad_rhs", I},
    {3, 2, "Preset Label", N},
    {3, 6, "Asterisks on PresetChannel_lhs", I},
    {3, 7, "Preset Number", N},
    {3, 7, "Preset Number_inv", I},
    {3, 9, "Asterisks on PresetChannel_rhs", I},
    {4, 4, "Asterisks on PresetFrequency_lhs", I},
    {4, 5, "Preset Frequency", N},
    {4, 5, "Preset Frequency_inv", I},
    {4, 11, "Asterisks on PresetFrequency_rhs", I},
    {4, 17, "Asterisks on Band_lhs", I},
    {4, 18, "Bandwidth", N},
    {4, 18, "Bandwidth_inv", I},
    {4, 20, "Asterisks on Band_rhs", I},
}};

// Transponder status.
constexpr std::array<Rule, 35> kIff{{
    {0, 1, "IFF label", N},
    {0, 5, "IFF Power Status", N},
    {0, 12, "Mode label", N},
    {2, 0, "M1 Mode", N},
    {3, 0, "M2 Mode", N},
    {4, 0, "M3 Mode", N},
    {2, 0, "M1 Mode_inv", I},
    {3, 0, "M2 Mode_inv", I},
    {4, 0, "M3 Mode_inv", I},
    {2, 3, "M1 Lockout Status", N},
    {3, 3, "M2 Lockout Status", N},
    {4, 3, "M3 Lockout Status", N},
    {2, 4, "M1 Code", N},
    {3, 4, "M2 Code", N},
    {4, 4, "M3 Code", N},
    {2, 8, "M4 Mode", N},
    {2, 8, "M4 Mode_inv", I},
    {2, 14, "M4 Key", N},
    {4, 9, "M4 Monitoring", N},
    {4, 14, "M4 Monitoring Key", N},
    {3, 9, "MC Mode", N},
    {3, 9, "MC Mode_inv", I},
    {3, 12, "MC Code", N},
    {3, 14, "MC Key", N},
    {4, 18, "MS Mode", N},
    {4, 18, "MS Mode_inv", I},
    {4, 21, "MS Key", N},
    {1, 17, "Mode Asterisks_lhs", I},
    {1, 23, "Mode Asterisks_rhs", I},
    {1, 18, "Mode Scratchpad", N},
    {1, 18, "Mode Scratchpad_inv", I},
    {2, 19, "POS EVENT - Side", N},
    {2, 20, "POS EVENT - OF", N},
    {2, 22, "POS EVENT - Number", N},
    {3, 18, "TIM EVENT - Time", N},
}};

// Item numbers are highlighted, each name follows its number.
constexpr std::array<Rule, 25> kList{{
    {0, 10, "LIST Label", N},         {1, 0, "List Item 1 Number", I},  {1, 1, "List Item 1 Name", N},
    {1, 6, "List Item 2 Number", I},  {1, 7, "List Item 2 Name", N},    {1, 12, "List Item 3 Number", I},
    {1, 13, "List Item 3 Name", N},   {1, 18, "List Item R Number", I}, {1, 19, "List Item R Name", N},
    {2, 0, "List Item 4 Number", I},  {2, 1, "List Item 4 Name", N},    {2, 6, "List Item 5 Number", I},
    {2, 7, "List Item 5 Name", N},    {2, 12, "List Item 6 Number", I}, {2, 13, "List Item 6 Name", N},
    {2, 18, "List Item E Number", I}, {2, 19, "List Item E Name", N},   {3, 0, "List Item 7 Number", I},
    {3, 1, "List Item 7 Name", N},    {3, 6, "List Item 8 Number", I},  {3, 7, "List Item 8 Name", N},
    {3, 12, "List Item 9 Number", I}, {3, 13, "List Item 9 Name", N},   {3, 18, "List Item 0 Number", I},
    {3, 19, "List Item 0 Name", N},
}};

// Fuel bingo.
constexpr std::array<Rule, 11> kBingo{{
    {0, 9, "BINGO label", N},
    {0, 20, "BINGO STPT Num", N},
    {0, 23, "BINGO IncDecSymbol", N},
    {2, 6, "SET label", N},
    {2, 10, "BINGO Asterisks_lhs", I},
    {2, 19, "BINGO Asterisks_rhs", I},
    {2, 11, "BINGO Scratchpad", N},
    {2, 11, "BINGO Scratchpad_inv", I},
    {3, 4, "TOTAL label", N},
    {3, 11, "TOTAL value", N},
    {3, 16, "TOTAL LBS label", N},
}};

// Interrogator.
constexpr std::array<Rule, 29> kIntg{{
    {0, 13, "INTG INTG label", N},
    {0, 8, "INTG INTG Mode", N},
    {2, 0, "INTG M1 Mode", N},
    {2, 0, "INTG M1 Mode_inv", I},
    {3, 0, "INTG M2 Mode", N},
    {3, 0, "INTG M2 Mode_inv", I},
    {4, 0, "INTG M3 Mode", N},
    {4, 0, "INTG M3 Mode_inv", I},
    {2, 16, "INTG M4 Mode", N},
    {2, 16, "INTG M4 Mode_inv", I},
    {2, 3, "INTG M1 Decoupled Status", N},
    {3, 3, "INTG M2 Decoupled Status", N},
    {4, 3, "INTG M3 Decoupled Status", N},
    {2, 19, "INTG M4 Decoupled Status", N},
    {2, 4, "INTG M1 Code", N},
    {3, 4, "INTG M2 Code", N},
    {4, 4, "INTG M3 Code", N},
    {2, 20, "INTG M4 Code", N},
    {2, 21, "INTG M4 Key", N},
    {4, 9, "INTG Asterisks_lhs", I},
    {4, 15, "INTG Asterisks_rhs", I},
    {4, 10, "INTG Scratchpad", N},
    {4, 10, "INTG Scratchpad_inv", I},
    {3, 15, "INTG IJAM Mode", N},
    {3, 15, "INTG IJAM Mode_inv", I},
    {3, 20, "INTG IJAM Key", N},
    {4, 16, "INTG COUPLE Mode", N},
    {4, 16, "INTG COUPLE Mode_inv", I},
    {4, 20, "INTG COUPLE Key", N},
}};

// Navigation status; older simulator versions show the placeholder texts.
constexpr std::array<Rule, 16> kNav{{
    {1, 4, "TODO remove lbl", N},
    {3, 4, "TODO remove label", N},
    {0, 7, "NAV Status lbl", N},
    {0, 20, "INS_SelectedSteerpoint", N},
    {0, 23, "INS_STPT_IncDecSymbol", N},
    {1, 3, "SYS ACCURACY label", N},
    {1, 14, "SYS ACCURACY value", N},
    {2, 3, "GPS ACCURACY label", N},
    {2, 14, "GPS ACCURACY value", N},
    {3, 3, "MSN DUR label", N},
    {3, 11, "Asterisks on Scratchpad_lhs", I},
    {3, 14, "Asterisks on Scratchpad_rhs", I},
    {3, 12, "Scratchpad", N},
    {3, 12, "Scratchpad_inv", I},
    {3, 16, "DAYS label", N},
    {4, 3, "Keys Msg", N},
}};

// Manual ballistics.
constexpr std::array<Rule, 16> kMan{{
    {1, 4, "TODO remove lbl", N},
    {3, 4, "TODO remove label", N},
    {0, 10, "MAN Label", N},
    {0, 20, "MAN STPT Num", N},
    {0, 23, "MAN IncDecSymbol", N},
    {1, 6, "WSPAN Label", N},
    {1, 13, "WSPAN DATA", N},
    {1, 12, "WSPAN Asteriscs_lhs", I},
    {1, 18, "WSPAN Asteriscs_rhs", I},
    {2, 10, "MBAL Label", N},
    {3, 8, "RNG Label", N},
    {3, 11, "RNG Data", N},
    {3, 18, "RNG FT", N},
    {4, 8, "TOF Label", N},
    {4, 11, "TOF Data", N},
    {4, 17, "TOF SEC", N},
}};

// INS alignment.
constexpr std::array<Rule, 26> kIns{{
    {0, 20, "INS_SelectedSteerpoint", N},
    {0, 23, "INS_STPT_IncDecSymbol", N},
    {0, 2, "INS_lbl", N},
    {0, 7, "INS_AlignTime", N},
    {0, 11, "INS_AlignSlash", N},
    {0, 12, "INS_AlignStatusCode", N},
    {1, 2, "INS_LAT_lbl", N},
    {1, 7, "INS_LAT_Scratchpad", N},
    {1, 7, "INS_LAT_Scratchpad_inv", I},
    {1, 6, "Asterisks_on_LAT_Scratchpad_lhs", I},
    {1, 17, "Asterisks_on_LAT_Scratchpad_rhs", I},
    {2, 2, "INS_LNG_lbl", N},
    {2, 7, "INS_LNG_Scratchpad", N},
    {2, 7, "INS_LNG_Scratchpad_inv", I},
    {2, 6, "Asterisks_on_LNG_Scratchpad_lhs", I},
    {2, 17, "Asterisks_on_LNG_Scratchpad_rhs", I},
    {3, 1, "INS_SALT_lbl", N},
    {3, 8, "INS_SALT_Scratchpad", N},
    {3, 8, "INS_SALT_Scratchpad_inv", I},
    {3, 7, "Asterisks_on_SALT_Scratchpad_lhs", I},
    {3, 15, "Asterisks_on_SALT_Scratchpad_rhs", I},
    {4, 1, "INS_THDG_lbl", N},
    {4, 7, "INS_THDG_value", N},
    {4, 7, "INS_THDG_Scratchpad", N},
    {4, 16, "INS_GS_lbl", N},
    {4, 20, "INS_GS_value", N},
}};

// Datalink network status.
constexpr std::array<Rule, 21> kDlnk{{
    {1, 4, "TODO remove lbl", N},
    {3, 4, "TODO remove label", N},
    {0, 5, "NET STATUS lbl", N},
    {1, 0, "GPS TIME lbl", N},
    {1, 9, "GPS TIME status", N},
    {1, 8, "Asterisks on ETR_lhs", I},
    {1, 12, "Asterisks on ETR_rhs", I},
    {2, 4, "TIME lbl", N},
    {2, 9, "TIME value", N},
    {2, 9, "TIME value_inv", I},
    {2, 8, "Asterisks on TIME_lhs", I},
    {2, 17, "Asterisks on TIME_rhs", I},
    {3, 5, "NTR lbl", N},
    {3, 9, "NTR status", N},
    {3, 8, "Asterisks on NTR_lhs", I},
    {3, 12, "Asterisks on NTR_rhs", I},
    {4, 4, "SYNC lbl", N},
    {4, 9, "SYNC status", N},
    {4, 8, "Asterisks on SYNC_lhs", I},
    {4, 15, "Asterisks on SYNC_rhs", I},
    {4, 21, "P1 lbl", N},
}};

// Datalink settings.
constexpr std::array<Rule, 35> kLink16{{
    {0, 9, "LINK16 lbl", N},
    {1, 3, "FC lbl", N},
    {1, 6, "FC value", N},
    {1, 6, "FC value_inv", I},
    {1, 5, "Asterisks on FC_lhs", I},
    {1, 9, "Asterisks on FC_rhs", I},
    {2, 3, "MC lbl", N},
    {2, 6, "MC value", N},
    {2, 6, "MC value_inv", I},
    {2, 5, "Asterisks on MC_lhs", I},
    {2, 9, "Asterisks on MC_rhs", I},
    {3, 3, "SC lbl", N},
    {3, 6, "SC value", N},
    {3, 6, "SC value_inv", I},
    {3, 5, "Asterisks on SC_lhs", I},
    {3, 9, "Asterisks on SC_rhs", I},
    {1, 11, "CallSign Name char1", N},
    {1, 11, "CallSign Name char1_inv", I},
    {1, 10, "Asterisks on CS Name_lhs", I},
    {1, 13, "Asterisks on CS Name_rhs", I},
    {1, 14, "VCS IncDecSymbol", N},
    {1, 12, "CallSign Name char2", N},
    {1, 12, "CallSign Name char2_inv", I},
    {1, 16, "CallSign Number", N},
    {1, 15, "Asterisks on CS Number_lhs", I},
    {1, 18, "Asterisks on CS Number_rhs", I},
    {2, 12, "FL lbl", N},
    {2, 16, "FL status", N},
    {2, 15, "Asterisks on FL_lhs", I},
    {2, 19, "Asterisks on FL_rhs", I},
    {3, 11, "XMT lbl", N},
    {3, 16, "XMT status", N},
    {3, 15, "Asterisks on XMT_lhs", I},
    {3, 20, "Asterisks on XMT_rhs", I},
    {4, 21, "P2 lbl", N},
}};

// Datalink stations. Both element namings occur: "STN id lbl1" and, on current
// simulator versions, "STN id lbl_1" with its time-slot field and asterisks.
constexpr std::array<Rule, 81> kLink16Stn{{
    {0, 7, "LINK16 STN lbl", N},
    {1, 0, "STN id lbl1", N},
    {1, 3, "STN value1", N},
    {2, 0, "STN id lbl2", N},
    {2, 3, "STN value2", N},
    {3, 0, "STN id lbl3", N},
    {3, 3, "STN value3", N},
    {4, 0, "STN id lbl4", N},
    {4, 3, "STN value4", N},
    {1, 10, "STN id lbl5", N},
    {1, 13, "STN value5", N},
    {2, 10, "STN id lbl6", N},
    {2, 13, "STN value6", N},
    {3, 10, "STN id lbl7", N},
    {3, 13, "STN value7", N},
    {4, 10, "STN id lbl8", N},
    {4, 13, "STN value8", N},
    {1, 20, "OWN lbl", N},
    {2, 20, "NUM lbl", N},
    {2, 22, "Own num value", N},
    {4, 21, "P3 lbl", N},
    {0, 20, "INS_SelectedSteerpoint", N},
    {0, 23, "INS_STPT_IncDecSymbol", N},
    {1, 0, "STN id lbl_1", N},
    {1, 2, "STN TDOA value_1", N},
    {1, 4, "STN value_1", N},
    {1, 1, "Asterisks on STN TDOA_1_lhs", I},
    {1, 3, "Asterisks on STN TDOA_1_rhs", I},
    {1, 3, "Asterisks on STN_1_lhs", I},
    {1, 9, "Asterisks on STN_1_rhs", I},
    {2, 0, "STN id lbl_2", N},
    {2, 2, "STN TDOA value_2", N},
    {2, 4, "STN value_2", N},
    {2, 1, "Asterisks on STN TDOA_2_lhs", I},
    {2, 3, "Asterisks on STN TDOA_2_rhs", I},
    {2, 3, "Asterisks on STN_2_lhs", I},
    {2, 9, "Asterisks on STN_2_rhs", I},
    {3, 0, "STN id lbl_3", N},
    {3, 2, "STN TDOA value_3", N},
    {3, 4, "STN value_3", N},
    {3, 1, "Asterisks on STN TDOA_3_lhs", I},
    {3, 3, "Asterisks on STN TDOA_3_rhs", I},
    {3, 3, "Asterisks on STN_3_lhs", I},
    {3, 9, "Asterisks on STN_3_rhs", I},
    {4, 0, "STN id lbl_4", N},
    {4, 2, "STN TDOA value_4", N},
    {4, 4, "STN value_4", N},
    {4, 1, "Asterisks on STN TDOA_4_lhs", I},
    {4, 3, "Asterisks on STN TDOA_4_rhs", I},
    {4, 3, "Asterisks on STN_4_lhs", I},
    {4, 9, "Asterisks on STN_4_rhs", I},
    {1, 10, "STN id lbl_5", N},
    {1, 12, "STN TDOA value_5", N},
    {1, 14, "STN value_5", N},
    {1, 11, "Asterisks on STN TDOA_5_lhs", I},
    {1, 13, "Asterisks on STN TDOA_5_rhs", I},
    {1, 13, "Asterisks on STN_5_lhs", I},
    {1, 19, "Asterisks on STN_5_rhs", I},
    {2, 10, "STN id lbl_6", N},
    {2, 12, "STN TDOA value_6", N},
    {2, 14, "STN value_6", N},
    {2, 11, "Asterisks on STN TDOA_6_lhs", I},
    {2, 13, "Asterisks on STN TDOA_6_rhs", I},
    {2, 13, "Asterisks on STN_6_lhs", I},
    {2, 19, "Asterisks on STN_6_rhs", I},
    {3, 10, "STN id lbl_7", N},
    {3, 12, "STN TDOA value_7", N},
    {3, 14, "STN value_7", N},
    {3, 11, "Asterisks on STN TDOA_7_lhs", I},
    {3, 13, "Asterisks on STN TDOA_7_rhs", I},
    {3, 13, "Asterisks on STN_7_lhs", I},
    {3, 19, "Asterisks on STN_7_rhs", I},
    {4, 10, "STN id lbl_8", N},
    {4, 12, "STN TDOA value_8", N},
    {4, 14, "STN value_8", N},
    {4, 11, "Asterisks on STN TDOA_8_lhs", I},
    {4, 13, "Asterisks on STN TDOA_8_rhs", I},
    {4, 13, "Asterisks on STN_8_lhs", I},
    {4, 19, "Asterisks on STN_8_rhs", I},
    {2, 21, "Asterisks on Own_lhs", I},
    {2, 23, "Asterisks on Own_rhs", I},
}};

// Countermeasure bingo quantities.
constexpr std::array<Rule, 35> kCmds{{
    {0, 5, "CMDS_BINGO_label", N},
    {0, 20, "Selected Steerpoint", N},
    {0, 23, "WPT IncDecSymbol", N},
    {1, 2, "CMDS_CH_lbl", N},
    {1, 7, "CMDS_CH_Scratchpad", N},
    {1, 7, "CMDS_CH_Scratchpad_inv", I},
    {1, 6, "CMDS_CH_Asterisks_lhs", I},
    {1, 9, "CMDS_CH_Asterisks_rhs", I},
    {2, 2, "CMDS_FL_lbl", N},
    {2, 7, "CMDS_FL_Scratchpad", N},
    {2, 7, "CMDS_FL_Scratchpad_inv", I},
    {2, 6, "CMDS_FL_Asterisks_lhs", I},
    {2, 9, "CMDS_FL_Asterisks_rhs", I},
    {3, 2, "CMDS_O1_lbl", N},
    {3, 7, "CMDS_O1_Scratchpad", N},
    {3, 7, "CMDS_O1_Scratchpad_inv", I},
    {3, 6, "CMDS_O1_Asterisks_lhs", I},
    {3, 9, "CMDS_O1_Asterisks_rhs", I},
    {4, 2, "CMDS_O2_lbl", N},
    {4, 7, "CMDS_O2_Scratchpad", N},
    {4, 7, "CMDS_O2_Scratchpad_inv", I},
    {4, 6, "CMDS_O2_Asterisks_lhs", I},
    {4, 9, "CMDS_O2_Asterisks_rhs", I},
    {2, 11, "CMDS_FDBK_lbl", N},
    {2, 19, "CMDS_FDBK_value", N},
    {2, 18, "CMDS_FDBK_Asterisks_lhs", I},
    {2, 22, "CMDS_FDBK_Asterisks_rhs", I},
    {3, 11, "CMDS_REQCTR_lbl", N},
    {3, 19, "CMDS_REQCTR_value", N},
    {3, 18, "CMDS_REQCTR_Asterisks_lhs", I},
    {3, 22, "CMDS_REQCTR_Asterisks_rhs", I},
    {4, 11, "CMDS_BINGO_lbl", N},
    {4, 19, "CMDS_BINGO_value", N},
    {4, 18, "CMDS_BINGO_Asterisks_lhs", I},
    {4, 22, "CMDS_BINGO_Asterisks_rhs", I},
}};

// Master mode selection.
constexpr std::array<Rule, 5> kMasterMode{{
    {0, 4, "Master_mode_label", N},
    {0, 10, "Master_mode", N},
    {0, 10, "Master_mode_inv", I},
    {0, 9, "Master_mode_ast_lhs", I},
    {0, 13, "Master_mode_ast_rhs", I},
}};

// Same grid as LIST.
constexpr std::array<Rule, 25> kMisc{{
    {0, 10, "MISC Label", N},         {1, 0, "Misc Item 1 Number", I},  {1, 1, "Misc Item 1 Name", N},
    {1, 6, "Misc Item 2 Number", I},  {1, 7, "Misc Item 2 Name", N},    {1, 12, "Misc Item 3 Number", I},
    {1, 13, "Misc Item 3 Name", N},   {1, 18, "Misc Item R Number", I}, {1, 19, "Misc Item R Name", N},
    {2, 0, "Misc Item 4 Number", I},  {2, 1, "Misc Item 4 Name", N},    {2, 6, "Misc Item 5 Number", I},
    {2, 7, "Misc Item 5 Name", N},    {2, 12, "Misc Item 6 Number", I}, {2, 13, "Misc Item 6 Name", N},
    {2, 18, "Misc Item E Number", I}, {2, 19, "Misc Item E Name", N},   {3, 0, "Misc Item 7 Number", I},
    {3, 1, "Misc Item 7 Name", N},    {3, 6, "Misc Item 8 Number", I},  {3, 7, "Misc Item 8 Name", N},
    {3, 12, "Misc Item 9 Number", I}, {3, 13, "Misc Item 9 Name", N},   {3, 18, "Misc Item 0 Number", I},
    {3, 19, "Misc Item 0 Name", N},
}};

// Magnetic variation.
constexpr std::array<Rule, 10> kMagv{{
    {0, 20, "INS_SelectedSteerpoint", N},
    {0, 23, "INS_STPT_IncDecSymbol", N},
    {0, 7, "MAGV lbl", N},
    {0, 13, "MAGV Mode", N},
    {0, 12, "Asterisks_on_MAGV_Mode_lhs", I},
    {0, 17, "Asterisks_on_MAGV_Mode_rhs", I},
    {2, 9, "INS_MAGV_Scratchpad", N},
    {2, 9, "INS_MAGV_Scratchpad_inv", I},
    {2, 8, "Asterisks_on_MAGV_Scratchpad_lhs", I},
    {2, 15, "Asterisks_on_MAGV_Scratchpad_rhs", I},
}};

// Laser codes.
constexpr std::array<Rule, 11> kLasr{{
    {0, 11, "LASR LABEL", N},
    {1, 1, "TGP CODE LABEL", N},
    {1, 13, "TGP CODE VALUE", N},
    {1, 13, "TGP CODE VALUE_inv", I},
    {1, 12, "TGP CODE Asteriscs_lhs", I},
    {1, 17, "TGP CODE Asteriscs_rhs", I},
    {2, 1, "LST CODE LABEL", N},
    {2, 13, "LST CODE VALUE", N},
    {2, 13, "LST CODE VALUE_inv", I},
    {2, 12, "LST CODE Asteriscs_lhs", I},
    {2, 17, "LST CODE Asteriscs_rhs", I},
}};

// Main radio and navigation summary.
constexpr std::array<Rule, 18> kUhf{{
    {0, 1, "UHF Mode Rotary", N},
    {0, 1, "UHF Mode Rotary_inv", I},
    {0, 6, "Selected UHF Frequency", N},
    {0, 5, "UHF IncDecSymbol", N},
    {2, 1, "VHF Label", N},
    {2, 1, "VHF Label_inv", I},
    {2, 6, "Selected VHF Frequency", N},
    {2, 5, "VHF IncDecSymbol", N},
    {4, 1, "IFF Modes Label", N},
    {4, 2, "IFF Modes Enabled", N},
    {4, 9, "Active Mode 3 Code", N},
    {0, 14, "Steerpoint Use", N},
    {0, 20, "Selected Steerpoint", N},
    {0, 19, "WPT IncDecSymbol", N},
    {2, 15, "System Time", N},
    {4, 19, "TACAN Label", N},
    {4, 20, "TACAN Channel", N},
    {4, 23, "TACAN Band", N},
}};

// TACAN and ILS.
constexpr std::array<Rule, 28> kTils{{
    {2, 8, "TILS Scratchpad", N},
    {2, 8, "TILS Scratchpad_inv", I},
    {2, 7, "TILS Asterisks_lhs", I},
    {2, 14, "TILS Asterisks_rhs", I},
    {0, 1, "TCN Label", N},
    {0, 5, "TCN Mode", N},
    {0, 5, "TCN BIG OFF Label", N},
    {0, 13, "ILS Label", N},
    {0, 18, "ILS Mode", N},
    {2, 15, "ILS CMD STRG", N},
    {3, 12, "ILS FRQ Label", N},
    {3, 17, "ILS FRQ Scratchpad", N},
    {3, 17, "ILS FRQ Scratchpad_inv", I},
    {3, 16, "ILS FRQ Asterisks_lhs", I},
    {3, 23, "ILS FRQ Asterisks_rhs", I},
    {4, 12, "ILS CRS Label", N},
    {4, 17, "ILS CRS Scratchpad", N},
    {4, 17, "ILS CRS Scratchpad_inv", I},
    {4, 16, "ILS CRS Asterisks_lhs", I},
    {4, 21, "ILS CRS Asterisks_rhs", I},
    {3, 0, "TCN CHAN Label", N},
    {3, 5, "TCN CHAN Scratchpad", N},
    {3, 5, "TCN CHAN Scratchpad_inv", I},
    {3, 4, "TCN CHAN Asterisks_lhs", I},
    {3, 8, "TCN CHAN Asterisks_rhs", I},
    {4, 0, "TCN BAND Label", N},
    {4, 5, "TCN BAND XY", N},
    {4, 6, "TCN BAND Key", N},
}};

// Altitude warnings.
constexpr std::array<Rule, 13> kAlow{{
    {0, 10, "ALOW label", N},
    {0, 20, "Selected Steerpoint", N},
    {0, 23, "WPT IncDecSymbol", N},
    {2, 3, "CARA ALOW label", N},
    {2, 15, "CARA ALOW Scratchpad", N},
    {2, 15, "CARA ALOW Scratchpad_inv", I},
    {2, 14, "CARA ALOW Asterisks_lhs", I},
    {2, 22, "CARA ALOW Asterisks_rhs", I},
    {3, 3, "MSL FLOOR label", N},
    {3, 15, "MSL FLOOR Scratchpad", N},
    {3, 15, "MSL FLOOR Scratchpad_inv", I},
    {3, 14, "MSL FLOOR Asterisks_lhs", I},
    {3, 22, "MSL FLOOR Asterisks_rhs", I},
}};

// Steerpoint position.
constexpr std::array<Rule, 27> kStpt{{
    {0, 6, "STEERPOINT LABEL", N},
    {0, 11, "STEERPOINT NUMBER Asteriscs_lhs", I},
    {0, 12, "STEERPOINT NUMBER", N},
    {0, 12, "STEERPOINT NUMBER_inv", I},
    {0, 15, "STEERPOINT NUMBER Asteriscs_rhs", I},
    {0, 16, "STEERPOINT IncDecSymbol", N},
    {0, 18, "STEERPOINT SEQUENCE", N},
    {1, 3, "STEERPOINT Latitude", N},
    {1, 7, "STEERPOINT Latitude Asteriscs_lhs", I},
    {1, 8, "STEERPOINT Latitude Value", N},
    {1, 8, "STEERPOINT Latitude Value_inv", I},
    {1, 20, "STEERPOINT Latitude Asteriscs_rhs", I},
    {2, 3, "STEERPOINT Longitude", N},
    {2, 7, "STEERPOINT Longitude Asteriscs_lhs", I},
    {2, 8, "STEERPOINT Longitude Value", N},
    {2, 8, "STEERPOINT Longitude Value_inv", I},
    {2, 20, "STEERPOINT Longitude Asteriscs_rhs", I},
    {3, 2, "STEERPOINT Elevation", N},
    {3, 7, "STEERPOINT Elevation Asteriscs_lhs", I},
    {3, 8, "STEERPOINT Elevation Value", N},
    {3, 8, "STEERPOINT Elevation Value_inv", I},
    {3, 16, "STEERPOINT Elevation Asteriscs_rhs", I},
    {4, 3, "STEERPOINT Time over current STP", N},
    {4, 7, "STEERPOINT TOS Asteriscs_lhs", I},
    {4, 8, "STEERPOINT TOS Value", N},
    {4, 8, "STEERPOINT TOS Value_inv", I},
    {4, 16, "STEERPOINT TOS Asteriscs_rhs", I},
}};

// The selection tests in the order they are tried. The first block is the established order;
// the second recognises first elements seen on real cockpits that the first block misses: a
// highlighted (inverse) first field, secure voice shown ahead of a radio, a steerpoint shown
// ahead of the station list, and placeholder pages of other titles.
constexpr std::array<PageTest, 45> kTests{{
    {"COM 1 Mode", "", "", "", false, DedPage::Com1},
    {"COM 2 Mode", "", "", "", false, DedPage::Com2},
    {"IFF label", "", "", "", false, DedPage::Iff},
    {"LIST Label", "", "", "", false, DedPage::List},
    {"TODO remove lbl", "DEST DIR", "", "", false, DedPage::Placeholder},
    {"BINGO label", "", "", "", false, DedPage::Bingo},
    {"TODO remove lbl", "VIP COMMON", "", "", false, DedPage::Placeholder},
    {"INTG INTG label", "", "", "", false, DedPage::Intg},
    {"INS_SelectedSteerpoint", "", "", "NAV Status lbl", false, DedPage::Nav},
    {"TODO remove lbl", "NAV COMMON", "", "", false, DedPage::Nav},
    {"MAN Label", "MAN", "", "", false, DedPage::Man},
    {"TODO remove lbl", "MAN", "", "", false, DedPage::Man},
    {"", "", "", "INS_lbl", false, DedPage::Ins},
    {"TODO remove lbl", "DLNK", "", "", false, DedPage::Dlnk},
    {"NET STATUS lbl", "", "", "", false, DedPage::Dlnk},
    {"LINK16 lbl", "", "", "", false, DedPage::Link16},
    {"LINK16 STN lbl", "", "", "", false, DedPage::Link16Stn},
    {"CMDS_BINGO_label", "", "", "", false, DedPage::Cmds},
    {"Master_mode_label", "", "", "", false, DedPage::MasterMode},
    {"TODO remove lbl", "VRP", "", "", false, DedPage::Placeholder},
    {"MISC Label", "", "", "", false, DedPage::Misc},
    {"TODO remove lbl", "CORR COMMON 1-5", "", "", false, DedPage::Placeholder},
    {"", "", "", "MAGV lbl", false, DedPage::Magv},
    {"TODO remove lbl", "OFP COMMON", "", "", false, DedPage::Placeholder},
    {"TODO remove lbl", "INSM", "", "", false, DedPage::Placeholder},
    {"LASR LABEL", "", "", "", false, DedPage::Lasr},
    {"TODO remove lbl", "GPS INIT 1", "", "", false, DedPage::Placeholder},
    {"TODO remove lbl", "DRNG", "", "", false, DedPage::Placeholder},
    {"TODO remove lbl", "BULLSEYE", "", "", false, DedPage::Placeholder},
    {"TODO remove lbl", "HARM COMMON", "", "", false, DedPage::Placeholder},
    {"UHF Mode Rotary_placeholder", "", "", "", false, DedPage::Uhf},
    {"TILS Scratchpad_placeholder", "", "", "", false, DedPage::Tils},
    {"TILS Scratchpad_placeholder_inv", "", "", "", false, DedPage::Tils},
    {"ALOW label", "", "", "", false, DedPage::Alow},
    {"STEERPOINT LABEL", "", "", "", false, DedPage::Stpt},
    {"TODO remove lbl", "CRUS COMMON", "", "", false, DedPage::Placeholder},
    {"TODO remove lbl", "TIME", "", "", false, DedPage::Placeholder},
    {"TODO remove lbl", "MARK", "", "", false, DedPage::Placeholder},
    {"TODO remove lbl", "FIX", "", "", false, DedPage::Placeholder},
    {"TODO remove lbl", "ACAL COMMON", "", "", false, DedPage::Placeholder},
    // Shapes of real cockpits the block above does not know.
    {"Secure Voice", "", "COM 1 Mode", "", false, DedPage::Com1},
    {"Secure Voice", "", "COM 2 Mode", "", false, DedPage::Com2},
    {"UHF Mode Rotary_placeholder_inv", "", "", "", false, DedPage::Uhf},
    {"", "", "", "LINK16 STN lbl", false, DedPage::Link16Stn},
    {"TODO remove lbl", "", "", "", true, DedPage::Placeholder},
}};

} // namespace

// Picks a page's rule table with a plain switch. The returned span points at constexpr data that
// never moves or changes.
std::span<const Rule> PageRules(DedPage page) {
    switch (page) {
    // Two rules, at (1,4) and (3,4). The same two rules open the Nav, Man and Dlnk tables, so
    // those pages also place the placeholder texts when those elements arrive.
    case DedPage::Placeholder:
        return kPlaceholder;
    // 22 rules. An editable field has a normal rule and an _inv rule at the same cell, plus
    // asterisk rules one cell to its left and just past its width. For example, the scratchpad at
    // column 14 sits between asterisks at 13 and 20, leaving six cells.
    case DedPage::Com1:
        return kCom1;
    // 21 rules: the Com1 layout without "TOD Label", with the mode at column 8 instead of 5,
    // "Receiver Power Status" in place of "Receiver Mode", and the shortened frequency name, which
    // must equal the element name exactly.
    case DedPage::Com2:
        return kCom2;
    // 35 rules. Modes 1 to 3 fill rows 2 to 4, each with its mode at column 0, lockout status at 3
    // and code from 4. M4, MC, MS and the event fields take the right half of those rows.
    case DedPage::Iff:
        return kIff;
    // 25 rules: the label at (0,10) and twelve items in rows 1 to 3. Each inverse number sits at
    // column 0, 6, 12 or 18, and its name starts one column to the right.
    case DedPage::List:
        return kList;
    // 11 rules. The set value's scratchpad starts at (2,11), between asterisks at 10 and 19, which
    // leaves eight cells.
    case DedPage::Bingo:
        return kBingo;
    // 29 rules. Modes 1 to 3 take rows 2 to 4 at columns 0, 3 and 4, as on the IFF page. M4 sits
    // on row 2 from column 16, and the scratchpad is at (4,10) between asterisks at 9 and 15.
    case DedPage::Intg:
        return kIntg;
    // 16 rules: the two placeholder rules first, then the status page with the steerpoint at
    // (0,20) and its increment symbol at (0,23). Ins, Magv and Link16Stn repeat that pair under
    // the same element names.
    case DedPage::Nav:
        return kNav;
    // 16 rules, again led by the placeholder pair. The WSPAN data at (1,13) sits between asterisks
    // at 12 and 18, which leaves five cells.
    case DedPage::Man:
        return kMan;
    // 26 rules. The latitude and longitude scratchpads start at column 7 with ten cells between
    // asterisks at 6 and 17. "INS_THDG_value" and "INS_THDG_Scratchpad" share cell (4,7) with the
    // same attribute.
    case DedPage::Ins:
        return kIns;
    // 21 rules, led by the placeholder pair. The status fields all start at column 9, with a left
    // asterisk at 8 and a right one at 12, 15 or 17 depending on the field's width.
    case DedPage::Dlnk:
        return kDlnk;
    // 35 rules. The FC, MC and SC values sit at column 6 of rows 1 to 3. The call sign is split
    // into two single-cell characters at (1,11) and (1,12), and its number starts at (1,16).
    case DedPage::Link16:
        return kLink16;
    // 81 rules. The first 21 serve the older naming, with values at column 3 or 13, followed by
    // the steerpoint pair. Then come seven rules per station for the underscore naming, with TDOA
    // at column 2 or 12 and the value at 4 or 14 inside asterisks that leave five cells. The
    // own-number asterisks come last.
    case DedPage::Link16Stn:
        return kLink16Stn;
    // 35 rules. The four left-hand scratchpads at column 7 of rows 1 to 4 have two cells between
    // asterisks at 6 and 9. The three right-hand values at column 19 have three cells between
    // asterisks at 18 and 22.
    case DedPage::Cmds:
        return kCmds;
    // Five rules, all on row 0: the label at column 4, and the mode at 10 with asterisks at 9 and
    // 13, leaving three cells.
    case DedPage::MasterMode:
        return kMasterMode;
    // Uses the same cells as the List table but its own "Misc" element names; the two arrays are
    // separate, so changing one grid leaves the other as it is.
    case DedPage::Misc:
        return kMisc;
    // 10 rules. The variation scratchpad at (2,9) sits between asterisks at 8 and 15, leaving six
    // cells, and the mode on row 0 has its own asterisk pair.
    case DedPage::Magv:
        return kMagv;
    // 11 rules. Both codes start at column 13 of rows 1 and 2, with four cells between asterisks
    // at 12 and 17.
    case DedPage::Lasr:
        return kLasr;
    // 18 rules. Each increment symbol sits one column left of its value: at 5 for both
    // frequencies, and at 19 for the steerpoint at 20, unlike the tables that put it at (0,23).
    case DedPage::Uhf:
        return kUhf;
    // 28 rules. "TCN Mode" and "TCN BIG OFF Label" share (0,5). Each scratchpad has a normal rule,
    // an _inv rule and two asterisk rules; for example, the ILS frequency at (3,17) sits between
    // asterisks at 16 and 23.
    case DedPage::Tils:
        return kTils;
    // 13 rules. Both scratchpads start at column 15, with seven cells between asterisks at 14 and
    // 22.
    case DedPage::Alow:
        return kAlow;
    // 27 rules. The latitude and longitude values at column 8 get twelve cells between asterisks
    // at 7 and 20. Elevation and time-over-steerpoint get eight cells between 7 and 16.
    case DedPage::Stpt:
        return kStpt;
    }
    // Reached only for a DedPage value that no case above names; the empty span holds no rules.
    return {};
}

std::span<const PageTest> PageTests() {
    return kTests;
}

} // namespace vantrel::ded
