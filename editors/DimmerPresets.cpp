/*
 * Edits a dimmer channel's list of levels, with each tree row holding its level as an integer in
 * Qt::UserRole beside the text and icon made from it. ListPresets fills the rows from
 * ActiveChannel up to the first NoPreset and closes them with a fixed 0% row, which stays last and
 * is not written back. Most buttons change only the rows, and SaveToModule stores them if they
 * differ from the levels noted by LoadFromModule. Generating is the exception: the assistant's
 * series goes straight into the channel, and the list is then read again.
 */
#include "editors/DimmerPresets.h"

#include "app/dialogs/DialogParts.h"
#include "app/dialogs/ModalRun.h"
#include "models/Dimmer.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Must not exceed the size of TPresetSeries: GeneratePresets indexes the array up to this count
// without a bounds check.
constexpr int MaxPresetRows = TVariableDimmer::StoredPresetCount;
// "Initiali&ser"
constexpr int DefaultSeries[] = {25, 50, 75, 100, 75, 50, 25};

QTreeWidget *NewLevelList(QWidget *parent, const QString &heading)
{
    auto *list = new QTreeWidget(parent);
    list->setHeaderLabels({heading});
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows are not edited in place, since typed text would leave the level in Qt::UserRole and the
    // icon behind.
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return list;
}

// The item has no owner until the caller puts it into a list, which then deletes it.
QTreeWidgetItem *NewLevelItem(int level)
{
    auto *item = new QTreeWidgetItem;
    item->setText(0, QStringLiteral("%1%").arg(level));
    item->setIcon(0, PresetLevelIcon(level));
    item->setData(0, Qt::UserRole, level);
    return item;
}

// A sketch of the kind's curve: rising, falling or up and down again.
QPixmap PreviewPicture(int kind)
{
    QPixmap picture(224, 116);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(160, 160, 160), 1));
    painter.drawLine(16, 100, 212, 100);
    painter.drawLine(16, 100, 16, 10);
    // The sketch uses a fixed series of five steps from 0 to 100, not the dialog's values, so it
    // shows only the shape: kind 2 gives 0, 50, 100, 50, 0.
    const TPresetSeries series = GeneratePresets(kind, 5, 100, 0);
    const int width = 30;
    for (int i = 0; i < 5; ++i) {
        // 100% gives a bar of 85 pixels above the axis at y = 100; the minimum of 3 keeps a 0% bar
        // visible.
        const int height = std::max(3, series[static_cast<size_t>(i)] * 85 / 100);
        const QRect bar(28 + i * 37, 100 - height, width, height);
        painter.fillRect(bar, QColor(255, 196 + series[static_cast<size_t>(i)] / 2, 40));
        painter.setPen(QColor(120, 90, 20));
        painter.drawRect(bar);
    }
    return picture;
}

} // namespace

// Kind 2 with 5 steps from 0 to 100 has d = 2 and step = 50: i = 0..2 give 0, 50, 100, then the
// falling branch gives 50 * (4 - i), so 50 and 0. An even count repeats the peak: 6 steps give 0,
// 50, 100, 100, 50, 0.
TPresetSeries GeneratePresets(int kind, int steps, int max, int min)
{
    TPresetSeries series;
    series.fill(TVariableDimmer::NoPreset);
    const int n = std::clamp(steps, 1, MaxPresetRows);
    const int d = kind == 2 ? (n - 1) / 2 : n - 1;
    // With d = 0, as for kind 2 with two steps, the division is skipped and every level is Min.
    // Rounding down can leave the top short of Max: 4 rising steps from 0 to 100 use 33 and end at
    // 99.
    const long long step = d == 0 ? 0 : static_cast<long long>(std::floor(double(max - min) / double(d)));
    for (int i = 0; i < n; ++i) {
        long long level;
        if (kind == 0 || (kind == 2 && i <= d))
            level = min + step * i;
        else
            level = min + step * (n - 1 - i);
        // Needed when Max is below Min, where the floor rounds away from zero: Max 0, Min 100 and
        // 4 rising steps give step -34, so 100, 66, 32 and -2, which is held to 0.
        series[static_cast<size_t>(i)] = static_cast<int>(std::clamp<long long>(level, 0, 100));
    }
    return series;
}

QIcon PresetLevelIcon(int level)
{
    // Integer division picks the lower quarter, so 74 gives picture 2 and only 100 gives the full
    // disc.
    const int picture = std::clamp(level / 25, 0, 4);
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(90, 90, 90));
    painter.setBrush(QColor(60, 60, 60));
    painter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    if (picture > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 200, 40));
        // QPainter counts angles in sixteenths of a degree, anticlockwise from three o'clock. The
        // pie thus starts at twelve o'clock and, with its negative span, fills clockwise by a
        // quarter turn per picture.
        painter.drawPie(QRectF(2, 2, 12, 12), 90 * 16, -picture * 90 * 16);
    }
    return QIcon(pixmap);
}

// ---------------------------------------------------------------------------

TPercentageDialog::TPercentageDialog(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("PercentageDialog"));
    setWindowTitle(tr("Pourcentage"));
    txtPercentage = new QSpinBox;
    txtPercentage->setObjectName(QStringLiteral("txtPercentage"));
    txtPercentage->setRange(0, 100);
    txtPercentage->setValue(0);
    auto *row = new QHBoxLayout;
    auto *caption = new QLabel(tr("Pourcentage:"));
    caption->setBuddy(txtPercentage);
    row->addWidget(caption);
    row->addWidget(txtPercentage, 1);
    row->addWidget(new QLabel(QStringLiteral("%")));

    const TOkCancelRow okCancel = NewOkCancelRow(this, NoResult);
    btnOK = okCancel.Ok;
    btnCancel = okCancel.Cancel;
    QHBoxLayout *buttons = okCancel.Row;
    connect(btnOK, &QPushButton::clicked, this, &TPercentageDialog::btnOKClick);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
}

int TPercentageDialog::Value() const
{
    return txtPercentage->value();
}

void TPercentageDialog::SetValue(int value)
{
    txtPercentage->setValue(value);
}

void TPercentageDialog::btnOKClick()
{
    // Takes over text still being typed, so that Value() returns what the user sees when the
    // dialog closes.
    txtPercentage->interpretText();
    if (txtPercentage->value() > 100)
        txtPercentage->setValue(100);
    accept();
}

// ---------------------------------------------------------------------------

TDimmerPresetsDialog::TDimmerPresetsDialog(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("DimmerPresetsDialog"));
    setWindowTitle(tr("Assistant préréglages variateur"));

    auto spin = [this](const char *name, int min, int max, int step, int value) {
        auto *edit = new QSpinBox;
        edit->setObjectName(QLatin1String(name));
        edit->setRange(min, max);
        edit->setSingleStep(step);
        edit->setValue(value);
        // Connected after setValue, so the starting value does not call DoChange while the other
        // controls are still null.
        connect(edit, &QSpinBox::valueChanged, this, [this] { DoChange(); });
        return edit;
    };
    txtMax = spin("txtMax", 0, 100, 10, 100);
    txtMin = spin("txtMin", 0, 100, 10, 0);
    txtNumSteps = spin("txtNumSteps", 2, MaxPresetRows, 1, 5);

    auto radio = [this](const char *name, const QString &text) {
        auto *button = new QRadioButton(text);
        button->setObjectName(QLatin1String(name));
        connect(button, &QRadioButton::toggled, this, [this](bool on) {
            // Switching the choice toggles two buttons, one off and one on; reacting only to the
            // one going on rebuilds the series once.
            if (on)
                DoChange();
        });
        return button;
    };
    chkRising = radio("chkRising", tr("Augmenter l'intensité"));
    chkDropping = radio("chkDropping", tr("Diminuer l'intensité"));
    chkToggle = radio("chkToggle", tr("Basculer"));
    {
        // Without the blocker, checking the button would run DoChange before lstPresets and
        // imgPreview exist.
        const QSignalBlocker blocker(chkToggle);
        chkToggle->setChecked(true);
    }

    imgPreview = new QLabel;
    imgPreview->setObjectName(QStringLiteral("imgPreview"));
    imgPreview->setFixedSize(224, 116);
    imgPreview->setFrameShape(QFrame::StyledPanel);

    lstPresets = NewLevelList(this, tr("Préréglages"));
    lstPresets->setObjectName(QStringLiteral("lstPresets"));
    lstPresets->setSelectionMode(QAbstractItemView::NoSelection);

    auto *group = new QGroupBox(tr("Préréglages variateur"));
    auto *form = new QFormLayout;
    form->addRow(tr("Max.:"), txtMax);
    form->addRow(tr("Min.:"), txtMin);
    form->addRow(tr("Nombre d'étapes"), txtNumSteps);
    auto *kinds = new QVBoxLayout;
    kinds->addWidget(chkRising);
    kinds->addWidget(chkDropping);
    kinds->addWidget(chkToggle);
    kinds->addWidget(imgPreview);
    kinds->addStretch();
    auto *left = new QVBoxLayout;
    left->addLayout(form);
    left->addLayout(kinds);
    auto *groupLayout = new QHBoxLayout(group);
    groupLayout->addLayout(left);
    groupLayout->addWidget(lstPresets, 1);

    const TOkCancelRow okCancel = NewOkCancelRow(this);
    btnOK = okCancel.Ok;
    btnCancel = okCancel.Cancel;
    QHBoxLayout *buttons = okCancel.Row;

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    // The first series is generated here, once every control that DoChange reads or fills has been
    // created.
    DoChange();
}

int TDimmerPresetsDialog::Kind() const
{
    if (chkRising->isChecked())
        return 0;
    if (chkDropping->isChecked())
        return 1;
    return 2;
}

void TDimmerPresetsDialog::DoChange()
{
    txtNumSteps->setMaximum(MaxPresetRows);
    const int kind = Kind();
    m_presets = GeneratePresets(kind, txtNumSteps->value(), txtMax->value(), txtMin->value());
    lstPresets->clear();
    for (int level : m_presets) {
        // GeneratePresets keeps real levels within 0..100 and fills only the tail with NoPreset,
        // so the first one ends the series.
        if (level == TVariableDimmer::NoPreset)
            break;
        lstPresets->addTopLevelItem(NewLevelItem(level));
    }
    imgPreview->setPixmap(PreviewPicture(kind));
}

// ---------------------------------------------------------------------------

TMultiStepDimmerFrame::TMultiStepDimmerFrame(QWidget *parent) : TConfigPart(parent)
{
    setObjectName(QStringLiteral("MultiStepDimmerFrame"));
    auto *heading = new QLabel(tr("Préréglages multi-étapes:"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);

    lstPresets = NewLevelList(this, tr("Valeur"));
    lstPresets->setObjectName(QStringLiteral("lstPresets"));
    connect(lstPresets, &QTreeWidget::itemDoubleClicked, this, [this] { lstPresetsDblClick(); });

    auto button = [this](const char *name, const QString &text, void (TMultiStepDimmerFrame::*handler)()) {
        auto *b = new QPushButton(text);
        b->setObjectName(QLatin1String(name));
        connect(b, &QPushButton::clicked, this, handler);
        return b;
    };
    btnAdd = button("btnAdd", tr("&Ajouter"), &TMultiStepDimmerFrame::btnAddClick);
    btnReplace = button("btnReplace", tr("Rem&placer"), &TMultiStepDimmerFrame::btnReplaceClick);
    btnRemove = button("btnRemove", tr("Supp&rimer"), &TMultiStepDimmerFrame::btnRemoveClick);
    btnClear = button("btnClear", tr("Tout &effacer"), &TMultiStepDimmerFrame::btnClearClick);
    btnReset = button("btnReset", tr("Initiali&ser"), &TMultiStepDimmerFrame::btnResetClick);
    btnGenerate = button("btnGenerate", tr("&Générer"), &TMultiStepDimmerFrame::btnGenerateClick);

    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {btnAdd, btnReplace, btnRemove, btnClear, btnReset, btnGenerate})
        buttons->addWidget(b);
    buttons->addStretch();

    auto *listColumn = new QVBoxLayout;
    listColumn->addWidget(new QLabel(tr("Préréglages:")));
    listColumn->addWidget(lstPresets, 1);
    auto *listRow = new QHBoxLayout;
    listRow->addLayout(listColumn, 1);
    listRow->addLayout(buttons);

    auto *infoHeading = new QLabel(tr("Valeurs des préréglages"));
    infoHeading->setFont(bold);
    auto *info = new QLabel(tr("Ces préréglages sont utilisés avec l'action '215. Variateur multi-niveaux'. "
                               "L'exécution de cette action fera défiler les préréglages.")
                            + QStringLiteral("\n\n") + tr("Jusqu'à 13 préréglages peuvent être ajoutés.")
                            + QStringLiteral("\n") + tr("0% est automatiquement ajouté comme dernier élément."));
    info->setObjectName(QStringLiteral("lblInfo"));
    info->setWordWrap(true);
    auto *infoColumn = new QVBoxLayout;
    infoColumn->addWidget(infoHeading);
    infoColumn->addWidget(info);
    infoColumn->addStretch();

    auto *body = new QHBoxLayout;
    body->addLayout(listRow, 1);
    body->addLayout(infoColumn, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(body, 1);
    // The frame joins its parent's layout by itself; code that places it afterwards has to check
    // for that, as PlaceTabEditor does.
    if (parent && parent->layout())
        parent->layout()->addWidget(this);
}

// Changes a row where it stands, keeping its position and selection. Text, icon and Qt::UserRole
// must change together, because the level is read back from Qt::UserRole alone.
void TMultiStepDimmerFrame::ShowLevel(QTreeWidgetItem &row, int level)
{
    row.setText(0, QStringLiteral("%1%").arg(level));
    row.setIcon(0, PresetLevelIcon(level));
    row.setData(0, Qt::UserRole, level);
}

// Call this after the level rows have been added: the row count, the insert position and saving
// all take the last row to be the fixed one.
void TMultiStepDimmerFrame::AddFixedRow()
{
    lstPresets->addTopLevelItem(NewLevelItem(0));
}

// With rows 25, 50 and the fixed 0 the count is 3, so the new row goes in at index 2 and the fixed
// row moves to index 3.
void TMultiStepDimmerFrame::AddLevelRow(int level)
{
    // Just before the fixed row.
    lstPresets->insertTopLevelItem(std::max(0, lstPresets->topLevelItemCount() - 1), NewLevelItem(level));
}

int TMultiStepDimmerFrame::LevelRowCount() const
{
    return std::max(0, lstPresets->topLevelItemCount() - 1);
}

std::vector<int> TMultiStepDimmerFrame::ListedLevels() const
{
    std::vector<int> levels;
    for (int i = 0; i < lstPresets->topLevelItemCount(); ++i)
        levels.push_back(lstPresets->topLevelItem(i)->data(0, Qt::UserRole).toInt());
    return levels;
}

// Returns -1 without a selection and 0 for a 0% row, so callers test for a value above 0 to cover
// both. The current item is checked for being selected because Qt keeps the two states apart.
int TMultiStepDimmerFrame::SelectedLevel() const
{
    QTreeWidgetItem *row = lstPresets->currentItem();
    if (!row || !row->isSelected())
        return -1;
    return row->data(0, Qt::UserRole).toInt();
}

// Without a channel the list holds just the fixed row.
void TMultiStepDimmerFrame::ListPresets()
{
    lstPresets->clear();
    if (ActiveChannel)
        for (int i = 0; i < MaxPresetRows; ++i) {
            const int level = ActiveChannel->GetPreset(i);
            if (level == TVariableDimmer::NoPreset)
                break;
            lstPresets->addTopLevelItem(NewLevelItem(level));
        }
    AddFixedRow();
}

void TMultiStepDimmerFrame::LoadFromModule()
{
    ListPresets();
    // The snapshot is taken from the rows, fixed row included, so SaveToModule compares like with
    // like.
    m_loadedLevels = ListedLevels();
}

void TMultiStepDimmerFrame::SaveToModule()
{
    if (!ActiveChannel || ListedLevels() == m_loadedLevels)
        return;
    // Clearing first drops old presets past the end of a list that has become shorter.
    ActiveChannel->ClearPresets();
    const std::vector<int> levels = ListedLevels();
    // The i + 1 bound leaves out the fixed row: levels 25, 50, 0 write only presets 0 and 1.
    for (int i = 0; i + 1 < static_cast<int>(levels.size()) && i < MaxPresetRows; ++i)
        ActiveChannel->SetPreset(i, levels[static_cast<size_t>(i)]);
}

void TMultiStepDimmerFrame::UpdateActions()
{
    const int selected = SelectedLevel();
    const bool editable = selected > 0;
    btnReplace->setEnabled(editable);
    btnRemove->setEnabled(editable);
    btnAdd->setEnabled(LevelRowCount() < MaxPresetRows);
}

void TMultiStepDimmerFrame::btnAddClick()
{
    // The limit is tested here as well, so it holds even if the button's enabled state has not
    // been refreshed yet.
    if (LevelRowCount() >= MaxPresetRows)
        return;
    TPercentageDialog dialog(this);
    dialog.SetValue(0);
    if (ExecModal(dialog) == QDialog::Accepted)
        AddLevelRow(dialog.Value());
}

void TMultiStepDimmerFrame::btnReplaceClick()
{
    QTreeWidgetItem *row = lstPresets->currentItem();
    // The level test keeps the fixed row from being replaced, which also covers calls that come by
    // double click.
    if (!row || !row->isSelected() || SelectedLevel() <= 0)
        return;
    TPercentageDialog dialog(this);
    dialog.SetValue(row->data(0, Qt::UserRole).toInt());
    if (ExecModal(dialog) == QDialog::Accepted)
        ShowLevel(*row, dialog.Value());
}

void TMultiStepDimmerFrame::btnRemoveClick()
{
    QTreeWidgetItem *row = lstPresets->currentItem();
    if (!row || !row->isSelected() || SelectedLevel() <= 0)
        return;
    const int index = lstPresets->indexOfTopLevelItem(row);
    // takeTopLevelItem hands the item over to the caller, so it has to be deleted here.
    delete lstPresets->takeTopLevelItem(index);
    lstPresets->clearSelection();
    // Selects the row that moved up into the gap, so repeated removal works down the list: taking
    // 50 out of 25, 50, 75, 0 selects 75. After the last level row this is the fixed row, for
    // which UpdateActions disables removing.
    if (lstPresets->topLevelItemCount() > 0 && index < lstPresets->topLevelItemCount()) {
        QTreeWidgetItem *next = lstPresets->topLevelItem(index);
        lstPresets->setCurrentItem(next);
        next->setSelected(true);
    }
}

void TMultiStepDimmerFrame::btnClearClick()
{
    // This removes the fixed row too, so it has to be added again. The channel keeps its presets
    // until SaveToModule.
    lstPresets->clear();
    AddFixedRow();
}

void TMultiStepDimmerFrame::btnResetClick()
{
    lstPresets->clear();
    for (int level : DefaultSeries)
        lstPresets->addTopLevelItem(NewLevelItem(level));
    AddFixedRow();
}

// All 13 entries are written, NoPreset included, so a shorter series also ends a longer one stored
// before: with 5 steps, presets 5 to 12 become NoPreset. The levels noted at loading are left
// alone, so SaveToModule still sees a generated list that differs from them as changed.
void TMultiStepDimmerFrame::btnGenerateClick()
{
    TDimmerPresetsDialog dialog(this);
    if (ExecModal(dialog) != QDialog::Accepted || !ActiveChannel)
        return;
    // Written into the channel at once; the fourteenth preset keeps its value.
    for (int i = 0; i < MaxPresetRows; ++i)
        ActiveChannel->SetPreset(i, dialog.Presets(i));
    ListPresets();
}

// A double click on a 0% row does nothing.
void TMultiStepDimmerFrame::lstPresetsDblClick()
{
    if (SelectedLevel() > 0)
        btnReplaceClick();
}
