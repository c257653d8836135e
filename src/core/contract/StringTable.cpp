/*
 * Holds every user-interface text in English and Korean in one compile-time table keyed by string
 * id. Lookups bisect the table, which the static assertion proves is strictly ascending, so an id
 * appears at most once and no sort runs at start-up. LoadString hands out views into the table,
 * HasString tells an unknown id from a known one, and StringIds lists the ids in table order.
 * FillIn then places values into a text's "%s" placeholders, one per placeholder, from left to
 * right.
 */
#include "core/contract/StringTable.h"

#include <algorithm>
#include <array>

namespace vantrel {
namespace {

// One table row: the id shared with StringId and a view of each language's text. The views refer
// to string literals, so they stay valid for the whole run and may be kept by callers.
struct Entry {
    int id;
    // Texts may carry printf-style placeholders such as "%s", "%d" or "%u"; only "%s" is filled by
    // FillIn.
    std::string_view english;
    std::string_view korean;
};

// Sorted by id (checked at compile time) so lookups can bisect.
constexpr std::array kEntries{
    Entry{130, "Vantrel", "Vantrel"},
    Entry{131, "Are you sure you want to exit?", "프로그램을 종료하시겠습니까?"},
    Entry{134, "System Status", "시스템 상태"},
    Entry{135, "Network Adapters", "네트워크 어댑터"},
    Entry{137, "Name", "이름"},
    Entry{138, "Item", "항목"},
    Entry{139, "Status", "상태"},
    Entry{140, "Description", "설명"},
    Entry{141, "Address", "주소"},
    Entry{142, "Port", "포트"},
    Entry{143, "Type", "유형"},
    Entry{144, "Saved Games", "저장된 게임"},
    Entry{145, "Installed Path", "설치 경로"},
    Entry{146, "Screen Capture Per Second : %d", "초당 화면 캡처 : %d"},
    Entry{147, "Success", "성공"},
    Entry{148, "N/A", "실패"},
    Entry{149, "StandBy", "대기"},
    Entry{150, "Firewall", "방화벽"},
    Entry{151, "Check 'Windows firewall' and open.", "'Windows 방화벽' 설정을 확인하고 포트를 열어 주세요."},
    Entry{152, "Network Adapter", "네트워크 어댑터"},
    Entry{153, "Network adapter not found.", "네트워크 어댑터를 찾을 수 없습니다."},
    Entry{154, "DCS Com-Server", "DCS 통신 서버"},
    Entry{155, "UDP Server open failed.", "UDP 서버를 열지 못했습니다."},
    Entry{156, "Mobile Com-Server", "모바일 통신 서버"},
    Entry{157, "TCP Server open failed.", "TCP 서버를 열지 못했습니다."},
    Entry{158, "Run Check", "실행 확인"},
    Entry{159, "DCS - in cockpit!", "DCS - 조종석 탑승 중!"},
    Entry{160, "DCS - paused!", "DCS - 일시 정지됨!"},
    Entry{161, "DCS - waiting...", "DCS - 대기 중..."},
    Entry{162, "DCS updating now.", "DCS 업데이트 중입니다."},
    Entry{163, "DCS not running.", "DCS가 실행 중이 아닙니다."},
    Entry{164, "Network adapter <%d ea> detected.", "네트워크 어댑터 <%d개>가 감지되었습니다."},
    Entry{165, "DCS Com-server open success", "DCS 통신 서버 열기 성공"},
    Entry{166, "Mobile Com-Server <%d> open success", "모바일 통신 서버 <%d> 열기 성공"},
    Entry{167, "Mobile Detector", "모바일 감지"},
    Entry{168, "Mobile detection ready.", "모바일 감지 준비가 완료되었습니다."},
    Entry{169, "Script Check", "스크립트 확인"},
    Entry{170, "Custom script is ready for use.", "사용자 스크립트를 사용할 준비가 되었습니다."},
    Entry{171, "<Saved Game> Folder detection failed.", "<저장된 게임> 폴더를 찾지 못했습니다."},
    Entry{177, "Resolution", "해상도"},
    Entry{178, "Viewport", "뷰포트"},
    Entry{179, "MFCD 1", "MFCD 1"},
    Entry{180, "MFCD 2", "MFCD 2"},
    Entry{181, "Installed Games", "설치된 게임"},
    Entry{182, "Remote client status", "원격 클라이언트 상태"},
    Entry{183, "Check Public IP", "공인 IP 확인"},
    Entry{184, "Plane type", "기체 종류"},
    Entry{185, "Restart the game and the changes will take effect.",
          "게임을 다시 시작하면 변경 사항이 적용됩니다."},
    Entry{186, "Warning", "경고"},
    Entry{187,
          "Do you want to restore the original 'options.lua' file?\n"
          "This is reflected when you apply and exit the program.",
          "원본 'options.lua' 파일로 복원하시겠습니까?\n"
          "적용한 뒤 프로그램을 종료하면 반영됩니다."},
    Entry{188, "'Vantrel' Already Running!!!", "'Vantrel' 프로그램이 이미 실행 중입니다!!!"},
    Entry{190,
          "Changing this setting will not take effect until you restart the game. \n"
          "Please restart the game.",
          "이 설정은 게임을 다시 시작해야 적용됩니다. \n"
          "게임을 다시 시작해 주세요."},
    Entry{191, "Change setting", "설정 변경"},
    Entry{192, "OK", "확인"},
    Entry{193, "Cancel", "취소"},
    Entry{194, "Select installed games", "설치된 게임 선택"},
    Entry{195, "Export setting", "내보내기 설정"},
    Entry{196, "Resolution, viewport and MFCD setting ( How to use? F1 )",
          "해상도, 뷰포트 및 MFCD 설정 ( 사용 방법: F1 )"},
    Entry{197, "Monitor information", "모니터 정보"},
    Entry{199, "Reset position", "위치 초기화"},
    Entry{200, "Open", "열기"},
    Entry{201, "Exit", "종료"},
    Entry{202, "Custom Knee-Board", "사용자 지정 니보드"},
    Entry{203, "Knee-Board", "니보드"},
    Entry{204, "Manual input", "수동 입력"},
    Entry{205, "A DCS executable file was detected. Add to the path.",
          "DCS 실행 파일이 감지되었습니다. 경로에 추가합니다."},
    Entry{206,
          "Could not found installed game\n"
          "When you run a DCS game, the path is added automatically.\n"
          "Or add a path using the manual add button.",
          "설치된 게임을 찾을 수 없습니다.\n"
          "DCS 게임을 실행하면 경로가 자동으로 추가됩니다.\n"
          "또는 '수동 입력' 버튼으로 경로를 추가해 주세요."},
    Entry{207, "Use MFCD1", "MFCD1 사용"},
    Entry{208, "Use MFCD2", "MFCD2 사용"},
    Entry{209, "New version notification", "새 버전 알림"},
    Entry{210, "Advanced options", "고급 옵션"},
    Entry{212,
          "This function allows the user to output the instrument panel to the monitor. If there is an "
          "item that is the same as the value set in the program, the user setting value takes precedence.",
          "이 기능을 사용하면 계기판을 모니터에 출력할 수 있습니다. 프로그램에서 설정한 항목과 같은 "
          "항목이 있으면 사용자가 설정한 값이 우선 적용됩니다."},
    Entry{215, "Enable", "사용"},
    Entry{216, "Display device", "디스플레이 장치"},
    Entry{217, "X", "X"},
    Entry{218, "Y", "Y"},
    Entry{219, "Width", "너비"},
    Entry{220, "Height", "높이"},
    // The item list shows these and reads them back to tell an item's state, so they stay the
    // same in every language.
    Entry{221, "TRUE", "TRUE"},
    Entry{222, "FALSE", "FALSE"},
    Entry{226, "Only letters, numbers and '_' are supported.", "영문자, 숫자, '_'만 사용할 수 있습니다."},
    Entry{227, "The same name exists.", "같은 이름이 이미 있습니다."},
    Entry{228, "Are you sure you want to delete the selected item?", "선택한 항목을 삭제하시겠습니까?"},
    Entry{229, "Press OK to apply the changes.", "변경 사항을 적용하려면 확인을 누르세요."},
    Entry{230, "Virtual joystick <%s> is ready for use.", "가상 조이스틱 <%s> 사용 준비가 완료되었습니다."},
    Entry{1151, "Check the firewall (nftables) and open TCP and UDP ports 9100-9110.",
          "방화벽(nftables) 설정을 확인하고 TCP 및 UDP 포트 9100-9110을 열어 주세요."},
    Entry{1230, "Virtual joystick is ready for use.", "가상 조이스틱 사용 준비가 완료되었습니다."},
    Entry{1231,
          "No access to /dev/uinput: install the Vantrel package, or load the uinput module and copy "
          "its udev rule 70-vantrel.rules to /etc/udev/rules.d (docs/joystick.md).",
          "/dev/uinput에 접근할 수 없습니다: Vantrel 패키지를 설치하거나, uinput 모듈을 불러오고 "
          "udev 규칙 70-vantrel.rules를 /etc/udev/rules.d에 복사해 주세요(docs/joystick.md)."},
    Entry{1300, "Move", "이동"},
    Entry{1301, "Minimize", "최소화"},
    Entry{1302, "Korean", "한글"},
    Entry{1303, "English", "영어"},
    Entry{1304, "Restore to original 'options.lua'", "원본 'options.lua' 파일로 복원"},
    Entry{1305, "Check for updates", "업데이트 검사"},
    Entry{1306, "Change history", "변경내역 보기"},
    Entry{1307, "Close\tALT+F4", "종료\tALT+F4"},
    Entry{1310, "Click to open the store link.", "클릭하시면 스토어 링크가 열립니다."},
    Entry{1311, "Click to open the manual.", "클릭하시면 매뉴얼이 열립니다."},
    Entry{1312, "Android (Google Play)", "안드로이드 (Google Play)"},
    Entry{1313, "iOS (App Store)", "iOS (앱 스토어)"},
    Entry{1314, "Manual (PDF)", "매뉴얼 (PDF)"},
    Entry{1315, "Manual (video)", "매뉴얼 (동영상)"},
    Entry{1316, "Start with the desktop", "데스크톱과 함께 시작"},
    // The export settings dialog's lists, drawing and help tour.
    Entry{1400, "No.", "번호"},
    Entry{1401, "Primary", "주 모니터"},
    Entry{1402, "Position and size", "위치 및 크기"},
    Entry{1403, "Yes", "예"},
    Entry{1404, "No", "아니요"},
    Entry{1405, "(default position)", "(기본 위치)"},
    Entry{1406, "Change resolution width", "해상도 너비 변경"},
    Entry{1407, "Change resolution height", "해상도 높이 변경"},
    Entry{1408, "Change viewport width", "뷰포트 너비 변경"},
    Entry{1409, "Change viewport height", "뷰포트 높이 변경"},
    Entry{1410, "Rotate MFCD", "MFCD 회전"},
    Entry{1411, "Move MFCD", "MFCD 이동"},
    Entry{1412, "PRIMARY MONITOR", "주 모니터"},
    Entry{1413, "MFCD %d", "MFCD %d"},
    Entry{1414, "Knee\nBoard", "니보드"},
    // The update dialog and "--check-update".
    Entry{1700, "Update", "업데이트"},
    Entry{1701, "Later", "나중에"},
    Entry{1702, "Ok", "확인"},
    Entry{1703, "Auto update", "자동 업데이트"},
    Entry{1704, "Ready!", "준비!"},
    Entry{1705, "Check update server.", "업데이트 서버 확인 중."},
    Entry{1706, "Check update server..", "업데이트 서버 확인 중.."},
    Entry{1707, "Check update server...", "업데이트 서버 확인 중..."},
    Entry{1708, "Read update information.", "업데이트 정보를 읽었습니다."},
    Entry{1709, "Connect failed.", "연결에 실패했습니다."},
    Entry{1710, "Compare lastest version.", "최신 버전과 비교합니다."},
    Entry{1711, "New version [%s] found. Update now?", "새 버전 [%s]이(가) 있습니다. 지금 업데이트할까요?"},
    Entry{1712, "The latest version.", "최신 버전입니다."},
    Entry{1713, "Download complete.", "다운로드가 완료되었습니다."},
    Entry{1714, "Download failed.", "다운로드에 실패했습니다."},
    Entry{1715, "Update complete.", "업데이트가 완료되었습니다."},
    Entry{1716, "New version [%s] found. The package manager installed this program: update it there.",
          "새 버전 [%s]이(가) 있습니다. 이 프로그램은 패키지 관리자로 설치되었으니 패키지 관리자로 업데이트해 주세요."},
    // The advanced options dialog.
    Entry{1820, "How to use", "사용 방법"},
    Entry{1821, "User custom items (Export only )", "사용자 지정 항목 (내보내기 전용 )"},
    Entry{1822, "Add", "추가"},
    Entry{1823, "Modify", "수정"},
    Entry{1824, "Delete", "삭제"},
    Entry{1900, "The export script is not installed in %s: %s.", "%s에 내보내기 스크립트를 설치하지 못했습니다: %s."},
    Entry{1901, "it is not a Saved Games folder the simulator has used",
          "시뮬레이터가 사용한 저장된 게임 폴더가 아닙니다"},
    Entry{1902, "a file could not be written there", "파일을 쓸 수 없습니다"},
    Entry{1903, "the file written there does not read back as the script", "저장한 파일을 다시 읽으니 스크립트가 아닙니다"},
    Entry{1904, "Export.lua could not be read or written", "Export.lua를 읽거나 쓸 수 없습니다"},
    Entry{1905, "Steam", "Steam"},
    Entry{1906, "Wine", "Wine"},
    Entry{1907, "Lutris", "Lutris"},
    Entry{1908, "Bottles", "Bottles"},
    Entry{1909, "Heroic", "Heroic"},
    Entry{1910, "Added by hand", "직접 추가"},
    Entry{1911, "%s installation. The export script is hooked into Export.lua.",
          "%s 설치. 내보내기 스크립트가 Export.lua에 연결되어 있습니다."},
    Entry{1912, "%s installation. The export script is not hooked: see row 6 of the status list.",
          "%s 설치. 내보내기 스크립트가 연결되지 않았습니다. 상태 목록의 6행을 확인하세요."},
    Entry{1940, "%s is not connected.", "%s 장치가 연결되어 있지 않습니다."},
    Entry{1941,
          "%s: permission denied. The port belongs to the group \"%s\": run \"sudo usermod -aG %s $USER\" and log in "
          "again, or install the package's udev rule.",
          "%s: 접근 권한이 없습니다. 포트는 \"%s\" 그룹 소유입니다: \"sudo usermod -aG %s $USER\" 실행 후 다시 "
          "로그인하거나, 패키지의 udev 규칙을 설치하십시오."},
    Entry{1942, "%s is in use by another program.", "%s 포트를 다른 프로그램이 사용 중입니다."},
    Entry{1943, "%s is not a serial device.", "%s 은(는) 시리얼 장치가 아닙니다."},
    Entry{1944, "%s cannot be opened: %s.", "%s 포트를 열 수 없습니다: %s."},
    Entry{1945,
          "ufw still drops the phones' connections. Open TCP and UDP 9100-9110 with: sudo ufw allow 9100:9110/tcp "
          "&& sudo ufw allow 9100:9110/udp",
          "ufw 방화벽이 아직 휴대폰의 연결을 차단합니다. TCP와 UDP 9100-9110 포트를 여십시오: sudo ufw allow "
          "9100:9110/tcp && sudo ufw allow 9100:9110/udp"},
    Entry{1946,
          "firewalld still drops the phones' connections. Open TCP and UDP 9100-9110 with: sudo firewall-cmd "
          "--add-port=9100-9110/tcp --add-port=9100-9110/udp",
          "firewalld 방화벽이 아직 휴대폰의 연결을 차단합니다. TCP와 UDP 9100-9110 포트를 여십시오: sudo "
          "firewall-cmd --add-port=9100-9110/tcp --add-port=9100-9110/udp"},
    Entry{1947,
          "The nftables table \"%s\" still drops the phones' connections. Open TCP and UDP 9100-9110 with: sudo nft "
          "insert rule %s tcp dport 9100-9110 accept && sudo nft insert rule %s udp dport 9100-9110 accept",
          "nftables 테이블 \"%s\" 이(가) 아직 휴대폰의 연결을 차단합니다. TCP와 UDP 9100-9110 포트를 여십시오: "
          "sudo nft insert rule %s tcp dport 9100-9110 accept && sudo nft insert rule %s udp dport 9100-9110 accept"},
    Entry{1948,
          "firewalld accepts TCP and UDP 9100-9110 while the program runs (zone: %s). They close when it ends, or by "
          "themselves within %s minutes if it cannot close them.",
          "firewalld 방화벽이 프로그램이 실행되는 동안 TCP와 UDP 9100-9110 포트를 허용합니다 (영역: %s). 포트는 프로그램이 "
          "끝날 때 닫히며, 닫지 못하면 %s분 안에 저절로 닫힙니다."},
    Entry{1949,
          "firewalld did not open the ports (%s). Open TCP and UDP 9100-9110 with: sudo firewall-cmd "
          "--add-port=9100-9110/tcp --add-port=9100-9110/udp",
          "firewalld 방화벽이 포트를 열지 않았습니다 (%s). TCP와 UDP 9100-9110 포트를 여십시오: sudo "
          "firewall-cmd --add-port=9100-9110/tcp --add-port=9100-9110/udp"},
    Entry{1960, "Web client: open on a phone or tablet", "웹 클라이언트: 휴대폰이나 태블릿에서 여십시오"},
    Entry{1961, "Connecting...", "연결 중..."},
    Entry{1962, "Connected", "연결됨"},
    Entry{1963, "MASTER CAUTION", "마스터 경고"},
    Entry{1964, "Button box", "버튼 박스"},
    Entry{1970, "DCS - waiting... If a mission runs, line %s of Export.lua may keep the export script from running: %s",
          "DCS - 대기 중... 임무가 진행 중이라면 Export.lua의 %s번째 줄이 내보내기 스크립트의 실행을 막고 있을 수 있습니다: %s"},
    Entry{1980,
          "Waiting for permission: the firewall is asked to accept TCP and UDP 9100-9110 (answer the password prompt "
          "if one is open).",
          "권한을 기다리는 중: 방화벽에 TCP와 UDP 9100-9110 포트 허용을 요청했습니다 (암호 입력 창이 열려 있으면 "
          "응답하십시오)."},
    Entry{1981,
          "firewalld did not renew the ports (%s): they close by themselves within %s minutes. Open TCP and UDP "
          "9100-9110 with: sudo firewall-cmd --add-port=9100-9110/tcp --add-port=9100-9110/udp",
          "firewalld 방화벽이 포트를 갱신하지 않았습니다 (%s): 포트는 %s분 안에 저절로 닫힙니다. TCP와 UDP 9100-9110 "
          "포트를 여십시오: sudo firewall-cmd --add-port=9100-9110/tcp --add-port=9100-9110/udp"},
    Entry{2000, "Show", "표시"},
    Entry{2001, "Everything", "전체"},
    Entry{2002, "Left display", "왼쪽 디스플레이"},
    Entry{2003, "Right display", "오른쪽 디스플레이"},
    Entry{2004, "DED / UFC / CDU with keys", "DED / UFC / CDU 및 키패드"},
    Entry{2005, "Button box", "버튼 박스"},
    Entry{2006, "Keep this screen on in the device's display settings: this browser cannot hold it awake over a plain http link.",
          "이 브라우저는 http 연결에서 화면을 켜 둘 수 없습니다. 기기의 디스플레이 설정에서 화면 꺼짐 시간을 늘리세요."},
    Entry{2007, "Frame quality", "프레임 품질"},
    Entry{2008, "Code for", "QR 코드 대상"},
    Entry{2009, "Falcon BMS - in cockpit!", "Falcon BMS - 조종석 탑승 중!"},
    Entry{2010, "vJoy is not installed: install vJoy (64-bit) to use the virtual joystick.",
          "vJoy가 설치되어 있지 않습니다: 가상 조이스틱을 사용하려면 vJoy(64비트)를 설치해 주세요."},
    Entry{2011, "vJoy is installed but disabled: enable it in \"Configure vJoy\".",
          "vJoy가 설치되어 있지만 꺼져 있습니다: \"Configure vJoy\"에서 켜 주세요."},
    Entry{2012, "Every vJoy device is in use by another program: %s.",
          "모든 vJoy 장치를 다른 프로그램이 사용 중입니다: %s."},
    Entry{2013, "vJoy has no device: add one in \"Configure vJoy\".",
          "vJoy 장치가 없습니다: \"Configure vJoy\"에서 장치를 추가해 주세요."},
    Entry{2014, "%u (process %u)", "%u (프로세스 %u)"},
    Entry{2015, "In use by another program: %s.", "다른 프로그램이 사용 중: %s."},
    Entry{2016, "vJoy's library could not be loaded (%s): reinstall vJoy (64-bit).",
          "vJoy 라이브러리를 불러올 수 없습니다(%s): vJoy(64비트)를 다시 설치해 주세요."},
    Entry{2020, "Open the log", "로그 열기"},
    Entry{2021, "Start with Windows", "Windows와 함께 시작"},
};

// Runs at compile time: each id must be greater than the one before it. A repeated id or one out
// of place fails this check instead of making lower_bound miss it or return only one of two equal
// ids.
constexpr bool StrictlyAscending() {
    for (std::size_t i = 1; i < kEntries.size(); ++i)
        if (kEntries[i - 1].id >= kEntries[i].id) return false;
    return true;
}
// Because the check is a static_assert, adding an entry out of order stops the build, so every new
// text must be inserted at the place its id sorts to.
static_assert(StrictlyAscending(), "string ids must be unique and ascending");

// Built once at compile time by an immediately invoked lambda: the ids alone, in table order, so
// StringIds can hand out plain ints without exposing Entry. It has exactly as many elements as
// kEntries.
constexpr auto kIds = [] {
    std::array<int, kEntries.size()> ids{};
    for (std::size_t i = 0; i < kEntries.size(); ++i)
        ids[i] = kEntries[i].id;
    return ids;
}();

// Binary search over the ascending table, so a lookup takes about log2 of the entry count in
// comparisons. lower_bound gives the first entry whose id is not less than the key, so the id must
// still be compared. For 172, which is absent, it lands on 177 and returns null; for an id above
// the last entry it reaches end and returns null as well.
const Entry* Find(int id) {
    auto it = std::lower_bound(kEntries.begin(), kEntries.end(), id,
                               [](const Entry& e, int key) { return e.id < key; });
    // Both checks matter: end means the id is above every entry, and a different id means it falls
    // in a gap between two entries.
    return it != kEntries.end() && it->id == id ? &*it : nullptr;
}

} // namespace

// Returns a view into the static table, valid for the whole run, with no copy made.
std::string_view LoadString(int id, Language lang) {
    const Entry* entry = Find(id);
    // An unknown id gives an empty view rather than failing, so a caller that prints it shows
    // nothing. Use HasString to tell that case apart.
    if (!entry) return {};
    // Only Korean picks the Korean text; any other Language value gets the English one.
    return lang == Language::Korean ? entry->korean : entry->english;
}

// True for exactly the ids in the table; callers can check an id this way before relying on
// LoadString, whose empty result alone would not show the id is missing.
bool HasString(int id) {
    return Find(id) != nullptr;
}

// A view over the static kIds array, in ascending order, one per entry; it never dangles and needs
// no copying.
std::span<const int> StringIds() {
    return kIds;
}

// Copies the text, replacing each "%s" with the next value in order. Other specifiers such as "%d"
// or "%u" are copied unchanged. With too few values the extra "%s" marks are dropped, and extra
// values are ignored. For example, entry 1947 has three "%s", so its table name must be passed
// three times to appear in all three places. An empty text gives an empty string.
std::string FillIn(std::string_view text, std::initializer_list<std::string_view> values) {
    std::string out;
    const auto* next = values.begin();
    for (std::size_t i = 0; i < text.size(); ++i) {
        // compare clips to the end of the text, so a '%' as the final character compares as "%"
        // and is copied as an ordinary character.
        if (text.compare(i, 2, "%s") == 0) {
            // Once the values run out, the placeholder yields nothing: "%s is not connected." with
            // no values becomes " is not connected.".
            if (next != values.end()) out += *next++;
            // Skips the 's' of the placeholder; the loop's own increment then moves past it, so
            // the 's' never reaches the output.
            ++i;
        } else {
            // Every other character, including a '%' not followed by 's', goes through unchanged.
            out += text[i];
        }
    }
    // The result is a new string; the table text it came from is left as it was.
    return out;
}

} // namespace vantrel
