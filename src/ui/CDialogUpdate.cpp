/*
 * Runs the update check as a chain of numbered steps in OnTimer: Arm schedules one step on a
 * single-shot timer, and each step sets the status line and arms the next. Steps 1 to 3 animate
 * the checking text, 4 fetches the release information and 7 downloads it, both on worker_ through
 * InBackground, which posts the result back to the GUI thread. Steps 5 and 6 compare versions and
 * open the lower panel, 8 offers Ok after a download, 9 closes quietly and 10 shows the failure.
 * Escape, Enter, the close box and reject are ignored, so only done() calls from buttons and steps
 * end the dialog.
 */
#include "ui/CDialogUpdate.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/contract/AppSettings.h"
#include "core/update/UpdateSettings.h"
#include "core/update/UpdateTexts.h"

namespace vantrel {

namespace {
// Passes of the checking animation in this run of the program: the first dialog shows four,
// later ones one.
int g_checkingPasses = 0;
}  // namespace

using namespace update_text;

CDialogUpdate::CDialogUpdate(const Setup& setup, QWidget* parent) : QDialog(parent), setup_(setup) {
    setObjectName("CDialogUpdate");
    // The session takes the server address and public key from the settings store, plus the
    // running program's version to compare with.
    UpdateSettings update(*setup_.settings);
    session_ = std::make_unique<UpdateSession>(*setup_.transport, update.InformationAddress(), update.PublicKey(),
                                               setup_.programVersion);
    auto text = [this](StringId id) { return QString::fromStdString(Text(id, setup_.language)); };
    setWindowTitle(text(kCaption));
    // No close button: the dialog ends through its buttons and timers only.
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint) & ~Qt::WindowCloseButtonHint &
                   ~Qt::WindowContextHelpButtonHint);

    auto* layout = new QVBoxLayout(this);
    // The layout no longer forces the window size; Collapse and Expand set the height themselves
    // with setFixedHeight.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    progress_ = new QProgressBar(this);
    progress_->setObjectName("progress1063");
    progress_->setTextVisible(false);
    // The placeholder text is replaced at once by SetStatus(kReady) at the end of the constructor.
    status_ = new QLabel(QStringLiteral("Static"), this);
    status_->setObjectName("status1039");
    layout->addWidget(progress_);
    layout->addWidget(status_);

    lower_ = new QWidget(this);
    auto* lowerLayout = new QVBoxLayout(lower_);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    auto* line = new QFrame(lower_);
    line->setFrameShape(QFrame::HLine);
    lowerLayout->addWidget(line);
    auto* row = new QHBoxLayout();
    autoUpdate_ = new QCheckBox(text(kAutoUpdate), lower_);
    updateButton_ = new QPushButton(text(kCaption), lower_);
    laterButton_ = new QPushButton(text(kLater), lower_);
    okButton_ = new QPushButton(text(kOk), lower_);
    for (QPushButton* b : {updateButton_, laterButton_, okButton_}) b->setAutoDefault(false);
    row->addWidget(autoUpdate_);
    row->addStretch(1);
    row->addWidget(updateButton_);
    row->addWidget(laterButton_);
    row->addWidget(okButton_);
    lowerLayout->addLayout(row);
    layout->addWidget(lower_);
    // Hidden from the start, so step 3 can measure the collapsed height without it.
    lower_->hide();
    setMinimumWidth(440);

    connect(updateButton_, &QPushButton::clicked, this, [this] {
        updateButton_->setEnabled(false);  // one download, however often it is clicked
        laterButton_->setEnabled(false);
        // Step 7 starts the download 200 ms later.
        Arm(7, 200);
    });
    connect(laterButton_, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(okButton_, &QPushButton::clicked, this, [this] {
        // Accepts only with no failure and a downloaded file. After the package-manager notice,
        // failed_ is true, so Ok rejects.
        done(failed_ || downloadedPath_.empty() ? QDialog::Rejected : QDialog::Accepted);
    });
    // Connected to clicked rather than toggled: setChecked below emits no clicked, so loading the
    // box does not write the setting back.
    connect(autoUpdate_, &QCheckBox::clicked, this,
            [this](bool on) { AppSettings(*setup_.settings).SetAutoUpdate(on); });

    autoUpdate_->setChecked(AppSettings(*setup_.settings).AutoUpdate());
    // Enabled again only when step 6 finds a newer release or the dialog shows a failure.
    autoUpdate_->setEnabled(false);
    SetStatus(kReady);
    Arm(1, 100);
    // A range of 0 to 0 makes the bar a busy indicator until StopMarquee sets a real range.
    progress_->setRange(0, 0);  // moving bar while the server is checked
}

CDialogUpdate::~CDialogUpdate() {
    // stopping_ is set first, so a running download's progress callback returns false. The join
    // must finish before members are destroyed because the worker uses session_ and this.
    stopping_ = true;
    if (worker_.joinable()) worker_.join();
}

bool CDialogUpdate::Expanded() const { return lower_->isVisible(); }

void CDialogUpdate::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    // Swallowed so these keys neither close the dialog nor press a button.
    case Qt::Key_Enter: event->accept(); return;
    default: QDialog::keyPressEvent(event);
    }
}

void CDialogUpdate::closeEvent(QCloseEvent* event) { event->ignore(); }

void CDialogUpdate::reject() {}  // only the buttons end the dialog

// The timer is tied to this dialog, so a pending step is dropped if the dialog is destroyed first.
void CDialogUpdate::Arm(int timer, int milliseconds) {
    QTimer::singleShot(milliseconds, this, [this, timer] { OnTimer(timer); });
}

void CDialogUpdate::SetStatus(StringId textId) { SetStatusText(QString::fromStdString(Text(textId, setup_.language))); }

void CDialogUpdate::SetStatusText(const QString& text) { status_->setText(text); }

// collapsedHeight_ is 0 until step 3 measures it; before then the height is left alone.
void CDialogUpdate::Collapse() {
    lower_->hide();
    if (collapsedHeight_ > 0) setFixedHeight(collapsedHeight_);
    update();
}

// Uses the height from step 3, or the size hint if none was measured. The larger of the two wins,
// so a longer status text still fits.
void CDialogUpdate::Expand() {
    lower_->show();
    if (expandedHeight_ <= 0) expandedHeight_ = sizeHint().height();
    setFixedHeight(std::max(expandedHeight_, sizeHint().height()));
    update();
}

void CDialogUpdate::StopMarquee() {
    progress_->setRange(0, 100);
    progress_->setValue(0);
}

// failed_ makes Ok reject; the bar is shown full.
void CDialogUpdate::ShowFailed() {
    updateButton_->hide();
    laterButton_->hide();
    okButton_->show();
    autoUpdate_->setEnabled(true);
    failed_ = true;
    StopMarquee();
    progress_->setValue(100);
    Expand();
}

// Any earlier worker is joined first, since assigning to a std::thread that is still joinable
// calls std::terminate.
void CDialogUpdate::InBackground(std::function<bool()> work, std::function<void(bool)> done) {
    if (worker_.joinable()) worker_.join();
    worker_ = std::thread([this, work = std::move(work), done = std::move(done)] {
        bool ok = work();
        // Posted events to a dialog that is gone are dropped; the destructor joins this thread first.
        QMetaObject::invokeMethod(this, [done, ok] { done(ok); }, Qt::QueuedConnection);
    });
}

void CDialogUpdate::OnTimer(int timer) {
    switch (timer) {
    case 1:
        SetStatus(kChecking1);
        Arm(2, 50);
        break;
    case 2:
        SetStatus(kChecking2);
        Arm(3, 50);
        break;
    case 3: {
        SetStatus(kChecking3);
        // g_checkingPasses counts passes for the whole program run. In the first dialog `before`
        // is 0, 1 and 2, each looping back to step 1, then 3, so the animation runs four times.
        // Later dialogs see 3 or more and continue after one pass.
        int before = g_checkingPasses++;
        if (before < 3) {
            Arm(1, 50);
            break;
        }
        collapsedHeight_ = height();
        // Measured while the lower panel is hidden. For example, a height of 90, a lower hint of
        // 40 and spacing of 6 give 136.
        expandedHeight_ = collapsedHeight_ + lower_->sizeHint().height() + layout()->spacing();
        Arm(4, 200);
        break;
    }
    case 4:
        InBackground([this] { return session_->Fetch(); },
                     [this](bool ok) {
                         if (ok) {
                             SetStatus(kReadInformation);
                             Arm(5, 300);
                         } else {
                             qWarning("update: %s", session_->Error().c_str());
                             SetStatus(kConnectFailed);
                             Arm(10, 300);
                         }
                     });
        break;
    case 5:
        // An empty version closes the dialog as rejected without showing anything more.
        if (session_->Info().version.empty()) {
            done(QDialog::Rejected);
            break;
        }
        SetStatus(kCompareVersion);
        Arm(6, 500);
        break;
    case 6: {
        // An up-to-date program shows the notice for 500 ms, then step 9 closes the dialog.
        if (!session_->IsNewer()) {
            SetStatus(kLatestVersion);
            Arm(9, 500);
            break;
        }
        QString version = QString::fromStdString(session_->Info().version);
        autoUpdate_->setEnabled(true);
        if (!setup_.canReplaceProgram) {
            // Nothing to download: the package manager has to replace the file.
            SetStatusText(QString::fromStdString(
                WithVersion(kUpdateThroughPackageManager, setup_.language, session_->Info().version)));
            updateButton_->hide();
            laterButton_->hide();
            okButton_->show();
            failed_ = true;
            StopMarquee();
            Expand();
            break;
        }
        // Update and Later stay visible; Ok is hidden until the download ends or fails.
        SetStatusText(QString::fromStdString(WithVersion(kNewVersionFound, setup_.language, session_->Info().version)));
        okButton_->hide();
        Expand();
        break;
    }
    case 7: {
        Collapse();
        StopMarquee();
        // The QPointer lets a posted progress update skip the bar if it has been deleted before
        // the event runs.
        QPointer<QProgressBar> bar = progress_;
        DownloadProgress progress = [this, bar](int64_t total, int64_t done) {
            if (total != 0) {
                // For example, 3 of 12 MiB gives 25. A zero total posts nothing, so the division
                // is never by zero.
                int percent = static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * 100.0);
                QMetaObject::invokeMethod(
                    this, [bar, percent] { if (bar) bar->setValue(percent); }, Qt::QueuedConnection);
            }
            // Returns false once stopping_ is set; the destructor sets it before it joins the
            // worker.
            return !stopping_.load();
        };
        InBackground([this, progress] { return session_->Download(progress); },
                     [this](bool ok) {
                         if (ok) {
                             // The path is stored only on success, and Ok's accept depends on it.
                             downloadedPath_ = session_->DownloadedPath();
                             SetStatus(kDownloadComplete);
                             Arm(8, 500);
                         } else {
                             qWarning("update: %s", session_->Error().c_str());
                             SetStatus(kDownloadFailed);
                             Arm(10, 500);
                         }
                     });
        break;
    }
    case 8:
        SetStatus(kUpdateComplete);
        updateButton_->hide();
        laterButton_->hide();
        okButton_->show();
        Expand();
        break;
    case 9: done(QDialog::Rejected); break;
    case 10: ShowFailed(); break;
    default: break;
    }
}

}  // namespace vantrel
