/*
 * Builds the export-setting dialog around a CMonitorDCS canvas. The constructor loads the stored
 * layout into the canvas's LayoutCanvas, sets the switches from it and fills the monitor and panel
 * lists. Every canvas change, switch toggle or reset goes through RefreshPanels, which saves the
 * drawing into frames_ and options_ and rewrites the panel rows, so those members follow the
 * drawing. accept saves once more before closing, and Result packs them with items_. F1 starts a
 * tooltip tour over canvas regions that tourTimer_ paces, and frame quality lives only in its
 * combo box, apart from the layout.
 */
#include "ui/CDialogSetup.h"

#include "core/layout/DisplayScale.h"
#include "core/layout/PanelRows.h"
#include "ui/CMonitorDCS.h"
#include "ui/DialogLanguage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vantrel {

namespace {
// The canvas window; its drawing area is 10 pixels smaller on every side.
constexpr QSize kCanvasSize(660, 300);

// Makes a flat table with no root decoration, whole-row selection and one header label per column.
// Widths are applied by index, so a widths list shorter than the columns leaves the rest at their
// default width.
QTreeWidget* MakeList(QWidget* parent, const QStringList& columns, const QList<int>& widths) {
    auto* list = new QTreeWidget(parent);
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setUniformRowHeights(true);
    list->setAlternatingRowColors(true);
    list->setHeaderLabels(columns);
    for (int c = 0; c < widths.size(); ++c)
        list->setColumnWidth(c, widths[c]);
    // Room for the five panel rows (and as many monitors) without scrolling.
    list->setMinimumHeight(list->fontMetrics().height() * 10);
    return list;
}

QString Qs(const std::string& s) { return QString::fromStdString(s); }
} // namespace

CDialogSetup::CDialogSetup(const Layout& layout, std::vector<MonitorInfo> monitors, Language language, bool extended,
                           QWidget* parent, MonitorNameLookUp lookUpName)
    : QDialog(parent), language_(language), extended_(extended), items_(layout.items) {
    setObjectName(QStringLiteral("CDialogSetup"));
    setWindowTitle(Text(StringId::ExportSetting));
    // Read here because `monitors` is moved into the canvas just below. The percentage widens the
    // name column: at 150 the 130-pixel column becomes 130 * 150 / 100 = 195.
    const int scale = PrimaryScalePercent(monitors);
    auto* root = new QVBoxLayout(this);

    auto* title = new QLabel(Text(StringId::ExportSettingTitle), this);
    title->setObjectName(QStringLiteral("label1067"));
    root->addWidget(title);
    canvas_ = new CMonitorDCS(std::move(monitors), kCanvasSize,
                              {Text(StringId::PrimaryMonitor), Text(StringId::MfcdLabel), Text(StringId::KneeBoardLabel)},
                              this);
    canvas_->setObjectName(QStringLiteral("canvas4660"));
    root->addWidget(canvas_, 0, Qt::AlignHCenter);

    auto* switches = new QHBoxLayout();
    kneeboard_ = new QCheckBox(Text(StringId::CustomKneeBoard), this);
    mfcd1_ = new QCheckBox(Text(StringId::UseMfcd1), this);
    mfcd2_ = new QCheckBox(Text(StringId::UseMfcd2), this);
    reset_ = new QPushButton(Text(StringId::ResetPosition), this);
    advanced_ = new QPushButton(Text(StringId::AdvancedOptions), this);
    // Neither button can become the default on focus, so Enter keeps going to OK, which is the
    // default button.
    for (QPushButton* b : {reset_, advanced_})
        b->setAutoDefault(false);
    switches->addWidget(kneeboard_);
    switches->addWidget(mfcd1_);
    switches->addWidget(mfcd2_);
    // 20 keeps frames small; the higher ones are for a good Wi-Fi link.
    quality_ = new QComboBox(this);
    quality_->setObjectName(QStringLiteral("frameQuality"));
    // Each entry stores its number as item data; FrameQuality reads it back and SetFrameQuality
    // looks it up with findData.
    for (int quality : {20, 40, 60, 80})
        quality_->addItem(QString::number(quality), quality);
    auto* qualityLabel = new QLabel(Text(StringId::FrameQualityLabel), this);
    // The label's mnemonic moves the focus to the combo box.
    qualityLabel->setBuddy(quality_);
    switches->addSpacing(12);
    switches->addWidget(qualityLabel);
    switches->addWidget(quality_);
    switches->addStretch(1);
    switches->addWidget(reset_);
    switches->addWidget(advanced_);
    root->addLayout(switches);

    auto* monitorsLabel = new QLabel(Text(StringId::MonitorInformation), this);
    monitorsLabel->setObjectName(QStringLiteral("label1068"));
    root->addWidget(monitorsLabel);
    monitorList_ = MakeList(this,
                            {Text(StringId::ColumnNumber), Text(StringId::ColumnName), Text(StringId::ColumnPrimary),
                             Text(StringId::ColumnPositionAndSize)},
                            {40, 130 * scale / 100, 80, 300});
    root->addWidget(monitorList_);
    panelList_ = MakeList(this, {Text(StringId::ColumnName), Text(StringId::ColumnPositionAndSize)}, {100, 300});
    root->addWidget(panelList_);

    auto* buttons = new QHBoxLayout();
    ok_ = new QPushButton(Text(StringId::Ok), this);
    ok_->setObjectName(QStringLiteral("button1004"));
    ok_->setDefault(true);
    // The blue face marks the button that applies the layout.
    ok_->setStyleSheet(QStringLiteral("QPushButton { background-color: rgb(52, 63, 155); color: white; "
                                      "padding: 4px 16px; }"));
    cancel_ = new QPushButton(Text(StringId::Cancel), this);
    cancel_->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    root->addLayout(buttons);

    // The working blocks start empty with their sizes right; a stored block of a wrong size is
    // not taken, and the drawing keeps its own positions.
    LayoutCanvas& canvas = canvas_->Canvas();
    FramePositions storedFrames = layout.frames;
    ExportOptions storedOptions = layout.options;
    // LoadFromLayout gets local copies, so the caller's `layout` stays untouched whatever the
    // canvas does to them.
    canvas.LoadFromLayout(storedFrames, &storedOptions);
    if (storedOptions.size == ExportOptions::kSize) options_.reserved = storedOptions.reserved;
    kneeboard_->setChecked(canvas.Rects().customKneeboard);
    mfcd1_->setChecked(canvas.Rects().useMfcd1);
    mfcd2_->setChecked(canvas.Rects().useMfcd2);
    // Stays hidden until SetAdvancedOptionsEditor installs an editor while `extended_` is set.
    advanced_->setVisible(false);
    // Runs after LoadFromLayout: both read the canvas. RefreshPanels also creates the panel rows
    // the first time and fills frames_ and options_ before any signal arrives.
    FillMonitorList(lookUpName);
    RefreshPanels();

    connect(canvas_, &CMonitorDCS::layoutChanged, this, &CDialogSetup::RefreshPanels);
    connect(kneeboard_, &QCheckBox::toggled, this, [this](bool on) {
        canvas_->Canvas().SetKneeboard(on);
        RefreshPanels();
        // The toggle changes the drawing outside the canvas's own events, so it is repainted by
        // hand.
        canvas_->update();
    });
    // One loop wires both MFCD boxes; `n` is captured by value, so each lambda passes its own
    // number to SetUseMfcd.
    for (int n : {1, 2})
        connect(n == 1 ? mfcd1_ : mfcd2_, &QCheckBox::toggled, this, [this, n](bool on) {
            canvas_->Canvas().SetUseMfcd(n, on);
            RefreshPanels();
            canvas_->update();
        });
    connect(reset_, &QPushButton::clicked, this, [this] {
        canvas_->Canvas().ResetPositions();
        canvas_->update();
        RefreshPanels();
    });
    connect(monitorList_, &QTreeWidget::itemSelectionChanged, this, [this] {
        const QList<QTreeWidgetItem*> selected = monitorList_->selectedItems();
        // Row i matches Monitors()[i] because FillMonitorList adds one row per monitor in that
        // order. A cleared selection leaves the canvas unchanged.
        if (!selected.isEmpty()) canvas_->SelectMonitor(monitorList_->indexOfTopLevelItem(selected.front()));
    });
    connect(advanced_, &QPushButton::clicked, this, &CDialogSetup::OpenAdvancedOptions);
    connect(ok_, &QPushButton::clicked, this, &CDialogSetup::accept);
    connect(cancel_, &QPushButton::clicked, this, &CDialogSetup::reject);
    // Single-shot, because ShowTourStep re-arms it for each following step.
    tourTimer_.setSingleShot(true);
    connect(&tourTimer_, &QTimer::timeout, this, &CDialogSetup::ShowTourStep);
}

QString CDialogSetup::Text(StringId id) const {
    return DialogText(id, language_);
}

void CDialogSetup::SetAdvancedOptionsEditor(AdvancedOptionsEditor editor) {
    advancedEditor_ = std::move(editor);
    // Passing an empty editor hides the button again, even when `extended_` is set.
    advanced_->setVisible(extended_ && advancedEditor_);
}

// The name falls back to the device name when no look-up is given or it finds nothing. The number
// column is 1-based, and the last column shows origin and size: a rect of left 1920, top 0, right
// 3840, bottom 1080 reads "(1920, 0) - (1920 X 1080)".
void CDialogSetup::FillMonitorList(const MonitorNameLookUp& lookUpName) {
    for (const MonitorInfo& m : canvas_->Canvas().Monitors()) {
        std::optional<std::string> name = lookUpName ? lookUpName(m.deviceName) : std::nullopt;
        const RectI& r = m.monitorRect;
        new QTreeWidgetItem(
            monitorList_,
            {QString::number(m.index + 1),
             QStringLiteral("%1 ( %2 % )").arg(Qs(name.value_or(m.deviceName))).arg(m.scalePercent),
             Text(m.primary ? StringId::Yes : StringId::No),
             QStringLiteral("(%1, %2) - (%3 X %4)").arg(r.left).arg(r.top).arg(r.right - r.left).arg(r.bottom - r.top)});
    }
}

// Rows are created only when first needed and are then reused. Later refreshes rewrite only the
// value column, so a row's name text is the one set when it was created.
void CDialogSetup::RefreshPanels() {
    canvas_->Canvas().SaveToLayout(frames_, &options_);
    const std::vector<PanelRow> rows = PanelRows(frames_, options_, Text(StringId::DefaultPosition).toStdString());
    for (size_t i = 0; i < rows.size(); ++i) {
        if (panelList_->topLevelItemCount() <= static_cast<int>(i))
            new QTreeWidgetItem(panelList_, {Text(static_cast<StringId>(rows[i].nameId)), QString()});
        panelList_->topLevelItem(static_cast<int>(i))->setText(1, Qs(rows[i].value));
    }
}

Layout CDialogSetup::Result() const {
    Layout l;
    l.frames = frames_;
    l.options = options_;
    l.items = items_;
    return l;
}

void CDialogSetup::accept() {
    // Saves again so that Result matches the drawing even if no change signal followed the last
    // edit.
    canvas_->Canvas().SaveToLayout(frames_, &options_);
    QDialog::accept();
}

// F1 restarts the tour from the first step after 100 ms, even in the middle of a tour. Other keys,
// including Escape and Enter, go to QDialog.
void CDialogSetup::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        tourStep_ = 0;
        tourTimer_.start(100);
        return;
    }
    QDialog::keyPressEvent(event);
}

// Each call hides the previous tip, shows step tourStep_ and re-arms the timer for 1500 ms. The
// targets are read fresh from the canvas each time, so they follow its current geometry. After the
// sixth step, the next call sets tourStep_ to 7 and does not re-arm, which ends the tour.
void CDialogSetup::ShowTourStep() {
    tourTimer_.stop();
    QToolTip::hideText();
    struct Step {
        StringId text;
        QRect target;
    };
    const QRect rotate = canvas_->RotateButton();
    const Step steps[] = {
        {StringId::TourResolutionWidth, canvas_->HitRect(CanvasRegion::ResolutionLeft)},
        {StringId::TourResolutionHeight, canvas_->HitRect(CanvasRegion::ResolutionTop)},
        {StringId::TourViewportWidth, canvas_->HitRect(CanvasRegion::ViewportLeft)},
        {StringId::TourViewportHeight, canvas_->HitRect(CanvasRegion::ViewportTop)},
        {StringId::TourRotateMfcd, QRect(rotate.topLeft(), QSize(16, 16))},
        {StringId::TourMoveMfcd, canvas_->HitRect(CanvasRegion::Mfcd)},
    };
    if (tourStep_ >= static_cast<int>(std::size(steps))) {
        tourStep_ = static_cast<int>(std::size(steps)) + 1;
        return;
    }
    const Step& step = steps[tourStep_++];
    // The target is in canvas coordinates; QCursor::setPos and QToolTip::showText take screen
    // coordinates.
    const QPoint centre = canvas_->mapToGlobal(step.target.center());
    QCursor::setPos(centre);
    // The tip closes after 3000 ms, or sooner when the cursor leaves the target rectangle.
    QToolTip::showText(centre, Text(step.text), canvas_, step.target, 3000);
    tourTimer_.start(1500);
}

void CDialogSetup::OpenAdvancedOptions() {
    // The editor may change items_ in place. Only a true return marks OK, and nothing happens when
    // no editor is set.
    if (!advancedEditor_ || !advancedEditor_(items_, this)) return;
    MarkOkForApply();
}

// Moves the cursor onto the relabelled OK so that the next click applies the layout.
void CDialogSetup::MarkOkForApply() {
    ok_->setText(Text(StringId::ConfirmApply));
    QCursor::setPos(ok_->mapToGlobal(ok_->rect().center()));
}

// For example, 55 is not among 20, 40, 60 and 80, so it is appended and selected; a second call
// with 55 then finds that entry instead of adding another.
void CDialogSetup::SetFrameQuality(int quality) {
    int index = quality_->findData(quality);
    if (index < 0) {
        // A value set by hand in the settings file is kept and shown as it is.
        quality_->addItem(QString::number(quality), quality);
        index = quality_->count() - 1;
    }
    quality_->setCurrentIndex(index);
}

int CDialogSetup::FrameQuality() const { return quality_->currentData().toInt(); }

} // namespace vantrel
