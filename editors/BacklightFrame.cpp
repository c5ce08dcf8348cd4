/*
 * Lists the backlit keys of a module in a grid with their on or off state, and offers a slider for
 * the module's own intensity. ModuleAssigned collects the keys into m_keys and Repaint draws them
 * in that order, so a grid row number is also an index into m_keys. Switching keys writes to the
 * channels right away and then redraws, while the slider's value stays in the widget until
 * SaveToModule. ModuleAssigned has to run before LoadFromModule, because it checks the module's
 * interface and sets the slider's upper limit.
 */
#include "editors/BacklightFrame.h"

#include "bus/Exception.h"
#include "core/Module.h"
#include "core/ModuleInterfaces.h"
#include "editors/PartGrids.h"

#include <QAction>
#include <QGridLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QStandardItemModel>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The reference cast throws std::bad_cast on a channel without the interface. Entries of m_keys
// have already passed the same cast in ModuleAssigned.
IBacklightIntensity &SwitchOf(TChannel *key)
{
    return dynamic_cast<IBacklightIntensity &>(*key);
}

// The part's two pictures: a dark and a lit key.
QIcon BacklightPicture(bool on)
{
    QPixmap picture(16, 16);
    // A new QPixmap has undefined pixels, so the area round the rounded square must be cleared
    // first.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0x40, 0x40, 0x40));
    painter.setBrush(on ? QColor(0xFF, 0xD8, 0x40) : QColor(0x70, 0x70, 0x70));
    painter.drawRoundedRect(2, 2, 12, 12, 3, 3);
    return QIcon(picture);
}

} // namespace

TBacklightFrame::TBacklightFrame(QWidget *parent) : TConfigPart(parent)
{
    setObjectName(QStringLiteral("BacklightFrame"));
    m_watch = std::make_unique<TChannelWatch>([this] { Repaint(); });
    auto *layout = new QVBoxLayout(this);
    tbQuick = new QToolBar(this);
    tbQuick->setObjectName(QStringLiteral("tbQuick"));
    tbQuick->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    actBacklightsOn = tbQuick->addAction(BacklightPicture(true), tr("Tout allumé"));
    actBacklightsOn->setObjectName(QStringLiteral("actBacklightsOn"));
    actBacklightsOff = tbQuick->addAction(BacklightPicture(false), tr("Tout ét&eint"));
    actBacklightsOff->setObjectName(QStringLiteral("actBacklightsOff"));
    actBacklightToggle = tbQuick->addAction(tr("&Basculer"));
    actBacklightToggle->setObjectName(QStringLiteral("actBacklightToggle"));
    layout->addWidget(tbQuick);
    VT = NewPartGrid(this, {tr("Bouton"), tr("Rétroéclairage")}, true);
    connect(VT->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateActions(); });
    VT->header()->resizeSection(0, 200);
    layout->addWidget(VT, 1);

    auto *intensity = new QGridLayout;
    trackbarIntensity = new QSlider(Qt::Horizontal, this);
    trackbarIntensity->setObjectName(QStringLiteral("trackbarIntensity"));
    // The upper limit holds only until ModuleAssigned puts in the module's own. The lower limit of
    // 1 stays, so the slider cannot choose 0.
    trackbarIntensity->setRange(1, 126);
    trackbarIntensity->setValue(126);
    intensity->addWidget(new QLabel(tr("Intensité"), this), 0, 0);
    intensity->addWidget(new QLabel(tr("Minimum"), this), 0, 1);
    intensity->addWidget(trackbarIntensity, 0, 2);
    intensity->addWidget(new QLabel(tr("Maximum"), this), 0, 3);
    intensity->addWidget(new QLabel(tr("(vaut pour chaque canal)"), this), 1, 2);
    intensity->setColumnStretch(2, 1);
    layout->addLayout(intensity);

    connect(actBacklightsOn, &QAction::triggered, this, [this] { actBacklightsOnExecute(); });
    connect(actBacklightsOff, &QAction::triggered, this, [this] { actBacklightsOffExecute(); });
    connect(actBacklightToggle, &QAction::triggered, this, [this] { actBacklightToggleExecute(); });
    connect(VT, &QTreeView::doubleClicked, this, [this] { actBacklightToggleExecute(); });
    if (parent && parent->layout())
        parent->layout()->addWidget(this);
}

// Defined here because the header only forward-declares TChannelWatch, and unique_ptr needs the
// complete type to delete it.
TBacklightFrame::~TBacklightFrame() = default;

void TBacklightFrame::ModuleAssigned()
{
    m_keys.clear();
    for (int i = 0; i < Module()->Channels().GetCount(); ++i) {
        TChannel *channel = Module()->Channels().GetItem(i);
        // Virtual channels are left out even when they have the interface.
        if (dynamic_cast<IBacklightIntensity *>(channel) && !channel->GetOptions().Contains(coVirtual))
            m_keys.push_back(channel);
    }
    m_watch->Watch(m_keys);
    auto *intensity = dynamic_cast<IBacklightIntensity *>(Module());
    if (!intensity)
        throw Exception(QStringLiteral("Module does not support Backlight Intensity"));
    trackbarIntensity->setMaximum(intensity->GetMaxBacklightIntensity());
}

void TBacklightFrame::LoadFromModule()
{
    // The slider limits what it is given. A stored 0 shows as 1 and m_loadedIntensity becomes 1,
    // so saving without a move finds 1 equal to 1 and leaves the stored 0 alone.
    trackbarIntensity->setValue(dynamic_cast<IBacklightIntensity &>(*Module()).GetBacklightIntensity());
    m_loadedIntensity = trackbarIntensity->value();
    Repaint();
}

void TBacklightFrame::SaveToModule()
{
    if (trackbarIntensity->value() != m_loadedIntensity)
        dynamic_cast<IBacklightIntensity &>(*Module()).SetBacklightIntensity(
            static_cast<std::uint8_t>(trackbarIntensity->value()));
}

void TBacklightFrame::Repaint()
{
    // Removing the rows drops the selection, so the row numbers are kept here and selected again
    // after the rebuild.
    const std::vector<int> selected = SelectedGridRows(VT);
    QStandardItemModel *model = GridModel(VT);
    model->removeRows(0, model->rowCount());
    for (TChannel *key : m_keys) {
        // A key counts as lit at any value other than 0.
        const bool on = SwitchOf(key).GetBacklightIntensity() != 0;
        QStandardItem *state = NewGridCell(on ? tr("Allumer").toUpper() : tr("Éteindre").toUpper());
        state->setIcon(BacklightPicture(on));
        model->appendRow(QList<QStandardItem *>{NewChannelCell(*key), state});
    }
    SelectGridRows(VT, selected);
    UpdateActions();
}

void TBacklightFrame::UpdateActions()
{
    actBacklightToggle->setEnabled(!SelectedGridRows(VT).empty());
}

void TBacklightFrame::SetAll(bool on)
{
    for (TChannel *key : m_keys)
        SwitchOf(key).SetBacklightIntensity(on ? 1 : 0);
    Repaint();
}

void TBacklightFrame::actBacklightsOnExecute()
{
    SetAll(true);
}

void TBacklightFrame::actBacklightsOffExecute()
{
    SetAll(false);
}

void TBacklightFrame::actBacklightToggleExecute()
{
    // The row list is taken once, before any key changes, and the loop works on channels rather
    // than grid items, so a redraw caused by a change does not disturb it.
    for (int row : SelectedGridRows(VT))
        if (row < static_cast<int>(m_keys.size())) {
            IBacklightIntensity &key = SwitchOf(m_keys[static_cast<size_t>(row)]);
            // Each key flips by its own state, so a mixed selection stays mixed: 0 becomes 1, and
            // 1 or any higher value becomes 0.
            key.SetBacklightIntensity(key.GetBacklightIntensity() != 0 ? 0 : 1);
        }
    Repaint();
}
