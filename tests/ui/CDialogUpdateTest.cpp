/*
 * Tests the update dialog against a loopback HTTP server that serves a signed release description
 * and a release binary. Before each test, `init` points TMPDIR at a fresh temporary directory, so
 * downloads land where `NoDownloadLeft` can inspect them, and fills the settings store with the
 * server URL and the signer's public key. `Offer` publishes both files. The bytes it serves may
 * differ from the bytes that were signed, which simulates tampering. The fetch runs
 * asynchronously, so each test drives the dialog with clicks and waits on its state with QTRY
 * macros bounded by `kPatience`. `cleanup` tears the fixture down and restores TMPDIR.
 */
#include "ui/CDialogUpdate.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <filesystem>

#include "LoopbackHttpServer.h"
#include "ReleaseSigning.h"
#include "TestSupport.h"
#include "core/contract/AppSettings.h"
#include "core/update/UpdateSession.h"
#include "platform/fake/MemorySettingsStore.h"
#include "platform/linux/CurlUpdateTransport.h"

namespace vantrel {

namespace {
constexpr uint32_t kProgramVersion = 0x01000001;  // 1.0.0.1
// Timeout in milliseconds for every QTRY wait on the asynchronous fetch and download.
constexpr int kPatience = 15000;
}  // namespace

class CDialogUpdateTest : public QObject {
    Q_OBJECT

    QByteArray originalTmp_;
    // Each fixture object is recreated in `init` for every test, so no test sees another's
    // downloads, requests or settings.
    std::unique_ptr<test::TempDir> tmp_;
    std::unique_ptr<test::LoopbackHttpServer> server_;
    std::unique_ptr<test::ReleaseSigner> maker_;
    std::unique_ptr<MemorySettingsStore> settings_;
    std::unique_ptr<linux_platform::CurlUpdateTransport> transport_;

    // The setup holds raw pointers into the fixture. Each dialog is a local of its test function,
    // so it is destroyed before `cleanup` releases these objects.
    CDialogUpdate::Setup MakeSetup(bool canReplace = true) {
        CDialogUpdate::Setup setup;
        setup.transport = transport_.get();
        setup.settings = settings_.get();
        setup.programVersion = kProgramVersion;
        // Passing false models a program that cannot replace itself; the dialog then only reports
        // the new version and mentions the package manager.
        setup.canReplaceProgram = canReplace;
        return setup;
    }
    // The info file is signed over `signedBytes`, but the server returns `served`. Passing
    // different strings makes the download fail verification.
    void Offer(const std::string& version, const std::string& signedBytes, const std::string& served) {
        server_->Serve("/mobile/Vantrelx64.txt",
                       {FormatUpdateInfo(maker_->InfoFor(signedBytes, version, server_->Url() + "/Vantrel.bin"))});
        server_->Serve("/Vantrel.bin", {served});
    }
    // Holds only because `init` redirected TMPDIR into `tmp_`, so any downloaded or partial file
    // would show up there.
    bool NoDownloadLeft() const { return std::filesystem::is_empty(tmp_->path()); }

private slots:
    void init() {
        // Saved so `cleanup` can restore it; an empty value is treated as "was unset".
        originalTmp_ = qgetenv("TMPDIR");
        tmp_ = std::make_unique<test::TempDir>();
        // TMPDIR must be set before any dialog is constructed so that downloads go into the
        // temporary directory.
        qputenv("TMPDIR", QByteArray::fromStdString(tmp_->path().string()));
        server_ = std::make_unique<test::LoopbackHttpServer>();
        maker_ = std::make_unique<test::ReleaseSigner>();
        settings_ = std::make_unique<MemorySettingsStore>();
        // The dialog reads the server base URL and the key that verifies the release signature
        // from these settings.
        settings_->WriteString("Settings", "UpdateURL", server_->Url());
        settings_->WriteString("Settings", "UpdatePublicKey", maker_->PublicKeyBase64());
        transport_ = std::make_unique<linux_platform::CurlUpdateTransport>();
    }
    void cleanup() {
        // The transport is dropped before the server it talks to and the directory it downloads
        // into.
        transport_.reset();
        server_.reset();
        tmp_.reset();
        if (originalTmp_.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", originalTmp_);
    }

    void newerReleaseIsDownloadedVerifiedAndAccepted() {
        const std::string release = "new program bytes";
        Offer("1.0.0.2", release, release);
        CDialogUpdate dialog(MakeSetup());
        dialog.show();
        // Before the check completes, the dialog is collapsed and auto-update cannot be toggled.
        QCOMPARE(dialog.StatusLine()->text(), QStringLiteral("Ready!"));
        QVERIFY(!dialog.Expanded());
        QVERIFY(!dialog.AutoUpdateBox()->isEnabled());
        // Escape and Enter do not end the dialog while it checks.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QTest::keyClick(&dialog, Qt::Key_Return);
        QVERIFY(dialog.isVisible());

        QTRY_COMPARE_WITH_TIMEOUT(dialog.StatusLine()->text(), QStringLiteral("New version [1.0.0.2] found. Update now?"),
                                  kPatience);
        QVERIFY(dialog.Expanded());
        QVERIFY(dialog.UpdateButton()->isVisible());
        QVERIFY(dialog.LaterButton()->isVisible());
        QVERIFY(!dialog.OkButton()->isVisible());
        QVERIFY(dialog.AutoUpdateBox()->isEnabled());
        QVERIFY(dialog.AutoUpdateBox()->isChecked());
        // Unchecking writes through to the settings store at once, as the read through
        // `AppSettings` shows.
        dialog.AutoUpdateBox()->click();
        QVERIFY(!AppSettings(*settings_).AutoUpdate());

        dialog.UpdateButton()->click();
        dialog.UpdateButton()->click();  // an impatient second click starts no second download
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.Expanded(), kPatience);  // collapsed while downloading
        QTRY_COMPARE_WITH_TIMEOUT(dialog.StatusLine()->text(), QStringLiteral("Update complete."), kPatience);
        QVERIFY(dialog.Expanded());
        QVERIFY(dialog.OkButton()->isVisible());
        QVERIFY(!dialog.UpdateButton()->isVisible());
        QCOMPARE(dialog.Progress()->value(), 100);
        dialog.OkButton()->click();
        QCOMPARE(dialog.result(), static_cast<int>(QDialog::Accepted));
        // The accepted file holds exactly the released bytes, and its info file lies beside it at
        // `UpdateInfoPathFor`.
        QCOMPARE(test::ReadFileBytes(dialog.DownloadedPath()), release);
        QVERIFY(std::filesystem::exists(UpdateInfoPathFor(dialog.DownloadedPath())));
        QCOMPARE(server_->RequestCount("/Vantrel.bin"), 1);
    }

    void tamperedDownloadFailsAndIsDeleted() {
        const std::string release = "new program bytes";
        // The served bytes differ from the signed bytes in their last character, so verification
        // must reject them.
        Offer("1.0.0.2", release, "new program bytez");
        CDialogUpdate dialog(MakeSetup());
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.UpdateButton()->isVisible(), kPatience);
        dialog.UpdateButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(dialog.StatusLine()->text(), QStringLiteral("Download failed."), kPatience);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.OkButton()->isVisible(), kPatience);
        QVERIFY(!dialog.UpdateButton()->isVisible());
        QCOMPARE(dialog.Progress()->value(), 100);
        // The rejected download is deleted from TMPDIR rather than left behind.
        QVERIFY(NoDownloadLeft());
        dialog.OkButton()->click();
        QCOMPARE(dialog.result(), static_cast<int>(QDialog::Rejected));
        QVERIFY(dialog.DownloadedPath().empty());
    }

    void currentReleaseClosesByItself() {
        // The offered version equals `kProgramVersion`, so the dialog never requests the binary
        // and closes with Rejected.
        Offer("1.0.0.1", "x", "x");
        CDialogUpdate dialog(MakeSetup());
        dialog.show();
        QTRY_COMPARE_WITH_TIMEOUT(dialog.StatusLine()->text(), QStringLiteral("The latest version."), kPatience);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), kPatience);
        QCOMPARE(dialog.result(), static_cast<int>(QDialog::Rejected));
        QCOMPARE(server_->RequestCount("/Vantrel.bin"), 0);
    }

    void packageManagedProgramOffersNoDownload() {
        Offer("1.0.0.2", "x", "x");
        CDialogUpdate dialog(MakeSetup(false));
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.StatusLine()->text().contains(QStringLiteral("package manager")), kPatience);
        QVERIFY(dialog.StatusLine()->text().contains(QStringLiteral("[1.0.0.2]")));
        QVERIFY(dialog.Expanded());
        QVERIFY(!dialog.UpdateButton()->isVisible());
        QVERIFY(dialog.OkButton()->isVisible());
        dialog.OkButton()->click();
        QCOMPARE(dialog.result(), static_cast<int>(QDialog::Rejected));
        QCOMPARE(server_->RequestCount("/Vantrel.bin"), 0);
    }

    // The fetch runs off the GUI thread: while the server keeps silent the dialog's own event
    // loop goes on, and the fetch still ends in the failed state.
    void windowKeepsRunningWhileTheServerKeepsSilent() {
        server_->Serve("/mobile/Vantrelx64.txt", {"", test::LoopbackHttpServer::Length::Exact, 0, 200, true});
        linux_platform::CurlUpdateTransport::Limits limits;
        // The 2500 ms information limit ends the silent request well within `kPatience`, so the
        // test can reach "Connect failed."
        limits.information = std::chrono::milliseconds(2500);
        transport_ = std::make_unique<linux_platform::CurlUpdateTransport>(limits);
        CDialogUpdate dialog(MakeSetup());
        dialog.show();
        // Counting starts only once the request has reached the server, so the ticks are measured
        // while the fetch is pending.
        QTRY_VERIFY_WITH_TIMEOUT(server_->RequestCount("/mobile/Vantrelx64.txt") == 1, kPatience);
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        // Over the one-second wait, a 20 ms timer fires about 50 times if the GUI thread runs
        // freely. Requiring at least 10 ticks leaves margin for slow machines but fails if the
        // thread blocks.
        ticker.start(20);
        QTest::qWait(1000);
        QVERIFY2(ticks >= 10, qPrintable(QString("only %1 ticks while the fetch ran").arg(ticks)));
        // After one second, the 2500 ms limit has not expired, so the dialog must still be
        // checking.
        QCOMPARE(dialog.StatusLine()->text(), QStringLiteral("Check update server..."));
        QTRY_COMPARE_WITH_TIMEOUT(dialog.StatusLine()->text(), QStringLiteral("Connect failed."), kPatience);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.OkButton()->isVisible(), kPatience);
        dialog.OkButton()->click();
        QCOMPARE(dialog.result(), static_cast<int>(QDialog::Rejected));
    }
};

}  // namespace vantrel

// `QTEST_MAIN` creates the application and runs each private slot, with `init` and `cleanup`
// around it.
QTEST_MAIN(vantrel::CDialogUpdateTest)
#include "CDialogUpdateTest.moc"
