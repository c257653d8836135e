/*
 * Builds the program's change history as plain text from a fixed list of releases, each carrying
 * English and Korean notes. The list lives in a function-local static that is shared through a
 * span. The formatter walks any such span in its given order and writes, for each release, a
 * heading, a dashed underline, numbered notes and a blank line, all ending in CRLF.
 */
#include "core/app/ChangeHistory.h"

namespace vantrel {
namespace {

// The list is built on the first call only and lives until exit, so the span that ProgramReleases
// returns stays valid for as long as callers hold it.
const std::vector<ReleaseNotes>& Releases() {
    static const std::vector<ReleaseNotes> releases = {
        {"1.0.0.1",
         {"Restart notice when the simulator was already running at start-up.",
          "Change history in English and Korean (start with \"skip\" or the window menu).",
          "Advanced options: custom export items by name, position and size, checked as they are added.",
          "An enabled RIGHT_MFCD item moves the right display and turns on the F/A-18C right display script."},
         {"시작할 때 시뮬레이터가 이미 실행 중이면 재시작 안내를 표시합니다.",
          "한글과 영어 변경 내역을 제공합니다 (\"skip\"으로 시작하거나 창 메뉴에서 열기).",
          "고급 옵션: 이름, 위치, 크기로 사용자 내보내기 항목을 추가하며 추가할 때 값을 검사합니다.",
          "사용하도록 설정한 RIGHT_MFCD 항목은 오른쪽 디스플레이를 옮기고 F/A-18C 오른쪽 디스플레이 스크립트를 켭니다."}},
        {"1.0.0.0",
         {"First release for Linux: DCS World through Wine or Proton, Falcon BMS through a bridge program.",
          "A-10C CDU and F-16C DED pages relayed to companion apps over the local network.",
          "MFCD frames captured from the X11 desktop and sent as JPEG at up to 30 per second.",
          "ICP device on a serial port, with key and wheel input to the simulator.",
          "Virtual joysticks through uinput.",
          "Headless mode (--headless) and a loopback demo (--demo)."},
         {"첫 리눅스 버전: Wine 또는 Proton의 DCS World, 브리지 프로그램을 통한 Falcon BMS를 지원합니다.",
          "A-10C CDU와 F-16C DED 페이지를 로컬 네트워크의 모바일 앱으로 전달합니다.",
          "X11 화면에서 MFCD 영상을 캡처하여 초당 최대 30장의 JPEG로 보냅니다.",
          "시리얼 포트의 ICP 장치와 키, 휠 입력을 지원합니다.",
          "uinput 가상 조이스틱을 지원합니다.",
          "화면 없이 실행하는 모드(--headless)와 로컬 데모(--demo)를 제공합니다."}},
        {"0.9.2.0",
         {"Update check over HTTPS; downloads are verified by checksum and signature before installing.",
          "Plane status recorder with hex view, CSV and XLSX export.",
          "Firewall ports opened through nftables where permitted."},
         {"HTTPS로 업데이트를 확인하며, 내려받은 파일은 설치 전에 체크섬과 서명을 검사합니다.",
          "기체 상태 기록기(16진수 보기, CSV 및 XLSX 내보내기)를 추가했습니다.",
          "권한이 있으면 nftables로 방화벽 포트를 엽니다."}},
        {"0.9.0.0",
         {"Export settings: resolution, viewport and MFCD area laid out on a drawing of the monitors.",
          "Monitor setup script and options.lua written for every installation and restored at exit.",
          "Installations found in Steam libraries and Wine prefixes."},
         {"내보내기 설정: 모니터 그림 위에서 해상도, 뷰포트, MFCD 영역을 배치합니다.",
          "설치마다 모니터 설정 스크립트와 options.lua를 작성하고 종료할 때 복원합니다.",
          "Steam 라이브러리와 Wine 접두사에서 설치 경로를 찾습니다."}},
    };
    return releases;
}

}  // namespace

std::span<const ReleaseNotes> ProgramReleases() { return Releases(); }

std::string ChangeHistoryText(std::span<const ReleaseNotes> releases, Language language) {
    // Every line ends in CRLF, including the blank line after each release.
    constexpr std::string_view kEnd = "\r\n";
    std::string text;
    for (const ReleaseNotes& release : releases) {
        text.append("release ").append(release.version).append(kEnd);
        text.append(std::string(8 + release.version.size(), '-')).append(kEnd);
        // Any language other than Korean gets the English notes.
        const auto& items = language == Language::Korean ? release.korean : release.english;
        // Numbering restarts at 1 for each release.
        int number = 1;
        for (std::string_view item : items)
            text.append(std::to_string(number++)).append(". ").append(item).append(kEnd);
        // An empty span gives an empty string, since only this loop appends.
        text.append(kEnd);
    }
    return text;
}

// Formats the program's own releases in the order they are listed.
std::string ChangeHistoryText(Language language) { return ChangeHistoryText(ProgramReleases(), language); }

}  // namespace vantrel
