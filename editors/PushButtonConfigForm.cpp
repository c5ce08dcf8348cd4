/*
 * Edits the names and response times of a module's push buttons, one grid row per button.
 * ModuleAssigned collects the channels that implement IResponseTime, and row i of every widget
 * array stands for entry i of that list, so it has to run before LoadFromModule fills the rows.
 * User edits go straight to the channels through txtNameChange and cbResponseTimeChange, while
 * SaveToModule writes all shown rows at once. m_loading holds back both edit handlers while the
 * widgets are being filled.
 */
#include "editors/PushButtonConfigForm.h"

#include "app/project/ChannelTexts.h"
#include "app/project/ProjectQueries.h"
#include "app/services/ImageLookups.h"
#include "core/ModuleInterfaces.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Pictures of ilOptions that explain a restricted response time.
constexpr int LinkedButtonPicture = 47;
constexpr int DualModePicture = 43;
constexpr int MultiModePicture = 44;
// Serves both as the stored response time and, for a button that isn't virtual, as the combo index
// of the same choice.
constexpr int DisabledCode = 4;

// Maps a module type to its picture, given as an image list and an index in it.
struct TPanelPicture
{
    TModuleType Type;
    TImageList List;
    int Index;
};

// A type with no entry here gets no picture: ModuleAssigned then leaves ButtonImageList and
// ButtonImageIndex at -1.
constexpr TPanelPicture PanelPictures[] = {
    {XGL1, ilXGL, 0},   {XGL1_2, ilXGL, 0},  {XGL2, ilXGL, 1}, {XGL2_2, ilXGL, 1}, {XGL4, ilXGL, 2},
    {XGL4_2, ilXGL, 2}, {XGL4M, ilXGL, 5},   {XGL4M_2, ilXGL, 5}, {XEG1, ilXEG, 0}, {XEG2, ilXEG, 1},
    {XEG4, ilXEG, 2},   {XEG2M, ilXEG, 4},
};

// Modules whose inputs can never be switched off.
constexpr TModuleType WithoutDisabledResponse[] = {XBT8, XDI6, XBT4D};

} // namespace

// Creates all MaxRows rows up front, whatever the module; LoadFromModule later hides those without
// a button. Grid row 0 holds the headings, so button row 0 sits in grid row 1 and is named with
// the suffix 1.
TPushButtonConfigForm::TPushButtonConfigForm(QWidget *parent) : TConfigPart(parent)
{
    setObjectName(QStringLiteral("PushButtonConfigForm"));
    auto *outer = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    outer->addLayout(top);

    auto *left = new QVBoxLayout;
    top->addLayout(left, 1);
    m_grid = new QGridLayout;
    left->addLayout(m_grid);
    m_grid->addWidget(new QLabel(tr("Nom")), 0, 1);
    auto *responseCaption = new QLabel(tr("Temps de réaction"));
    responseCaption->setToolTip(tr("Délai avant que le bouton est considéré pressé."));
    m_grid->addWidget(responseCaption, 0, 2, 1, 2);
    for (int row = 0; row < MaxRows; ++row) {
        const QString number = QString::number(row + 1);
        auto *caption = new QLabel(number + QStringLiteral("."), this);
        caption->setObjectName(QStringLiteral("lblButton") + number);
        m_names[row] = new QLineEdit(this);
        m_names[row]->setObjectName(QStringLiteral("txtButton") + number);
        m_combos[row] = new QComboBox(this);
        m_combos[row]->setObjectName(QStringLiteral("cbResponseTime") + number);
        m_combos[row]->setProperty("tag", row);
        m_images[row] = new QLabel(this);
        m_images[row]->setObjectName(QStringLiteral("imgResponseTime") + number);
        m_images[row]->setFixedSize(18, 18);
        m_grid->addWidget(caption, row + 1, 0);
        m_grid->addWidget(m_names[row], row + 1, 1);
        m_grid->addWidget(m_combos[row], row + 1, 2);
        m_grid->addWidget(m_images[row], row + 1, 3);
        // activated and textEdited fire only for user input, so setCurrentIndex and setText
        // elsewhere in the class don't come back through these handlers.
        connect(m_combos[row], &QComboBox::activated, this, [this, row] { cbResponseTimeChange(row); });
        connect(m_names[row], &QLineEdit::textEdited, this, [this, row] { txtNameChange(row); });
    }
    m_grid->addWidget(new QLabel(tr("Délai avant que le bouton est considéré pressé.")), MaxRows + 1, 2, 1, 2);

    // The long-press box follows the last shown row: hidden rows take no space.
    auto *longPress = new QHBoxLayout;
    lblLongPressedDelay = new QLabel(tr("Délai pression longue:"), this);
    cbLongPressedDelay = new QComboBox(this);
    cbLongPressedDelay->setObjectName(QStringLiteral("cbLongPressedDelay"));
    cbLongPressedDelay->addItems({QStringLiteral("1s"), QStringLiteral("2s")});
    cbLongPressedDelay->setToolTip(
        tr("Temps durant lequel il faut appuyer sur un bouton pour qu'une 'pression longue' sera activée."));
    lblLongPressedDelay->setToolTip(cbLongPressedDelay->toolTip());
    longPress->addWidget(lblLongPressedDelay);
    longPress->addWidget(cbLongPressedDelay);
    longPress->addStretch();
    left->addLayout(longPress);
    lblWarningLongPressedDelay = new QLabel(tr("ATTENTION: le délai 'pression longue' est le même") + QLatin1Char('\n') +
                                                tr("pour tous les boutons-poussoirs sur ce module"),
                                            this);
    lblWarningLongPressedDelay->setObjectName(QStringLiteral("lblWarningLongPressedDelay"));
    left->addWidget(lblWarningLongPressedDelay);
    left->addStretch();

    imgButton = new QLabel(this);
    imgButton->setObjectName(QStringLiteral("imgButton"));
    top->addWidget(imgButton, 0, Qt::AlignTop);

    // Kept with its {numChar} placeholder, so that each load can fill in the limit of the current
    // module.
    m_nameInfo = tr("Utilisez des noms descriptifs qui incluent l'emplacement du bouton. Le nom est limité à "
                    "{numChar} caractères.");
    lblNameInfo = new QLabel(m_nameInfo, this);
    lblNameInfo->setObjectName(QStringLiteral("lblNameInfo"));
    lblNameInfo->setWordWrap(true);
    outer->addWidget(lblNameInfo);

    if (parent && parent->layout())
        parent->layout()->addWidget(this);
}

// Rebuilds what depends on the module alone. Channels without IResponseTime are skipped, so a row
// number is not a channel number: if channel 0 lacks the interface and channel 1 has it, channel 1
// lands in row 0. The list only points at the module's channels.
void TPushButtonConfigForm::ModuleAssigned()
{
    m_buttons.clear();
    for (int i = 0; i < Module()->Channels().GetCount(); ++i) {
        TChannel *channel = Module()->Channels().GetItem(i);
        if (dynamic_cast<IResponseTime *>(channel))
            m_buttons.push_back(channel);
    }
    const bool hasDelay = dynamic_cast<IModuleLongPressedDelay *>(Module()) != nullptr;
    lblLongPressedDelay->setVisible(hasDelay);
    cbLongPressedDelay->setVisible(hasDelay);
    lblWarningLongPressedDelay->setVisible(hasDelay);

    // Reset first, so that a module without a table entry doesn't keep the picture of the one
    // before.
    ButtonImageList = -1;
    ButtonImageIndex = -1;
    imgButton->clear();
    for (const TPanelPicture &picture : PanelPictures)
        if (picture.Type == Module()->GetTypeId()) {
            ButtonImageList = picture.List;
            ButtonImageIndex = picture.Index;
            imgButton->setPixmap(GetListImage(picture.List, picture.Index).pixmap(QSize(64, 64)));
        }
}

void TPushButtonConfigForm::LoadFromModule()
{
    m_loading = true;
    // Buttons beyond MaxRows get no row, and are neither shown nor saved.
    const int shown = std::min<int>(static_cast<int>(m_buttons.size()), MaxRows);
    // The limits come before the names, since setText cuts a text to the limit in force and a
    // shorter one from an earlier module would clip it.
    for (int row = 0; row < shown; ++row)
        m_names[row]->setMaxLength(m_buttons[static_cast<size_t>(row)]->GetCaptionSize());
    LoadButtonNames();
    LoadResponseTimes();
    for (int row = 0; row < MaxRows; ++row) {
        const bool visible = row < shown;
        m_names[row]->setVisible(visible);
        m_combos[row]->setVisible(visible);
        m_images[row]->setVisible(visible);
        // The number captions have no member of their own, so they are reached through their grid
        // cell in column 0.
        if (QLayoutItem *item = m_grid->itemAtPosition(row + 1, 0))
            if (item->widget())
                item->widget()->setVisible(visible);
    }
    // The stored values 0 and 1 select "1s" and "2s". Anything higher selects nothing, and
    // SaveToModule then leaves the module's value alone.
    if (auto *delay = dynamic_cast<IModuleLongPressedDelay *>(Module()))
        cbLongPressedDelay->setCurrentIndex(delay->GetModuleLongPressedDelay() < 2 ? delay->GetModuleLongPressedDelay() : -1);
    const int size = m_buttons.empty() ? 16 : m_buttons.front()->GetCaptionSize();
    lblNameInfo->setText(QString(m_nameInfo).replace(QStringLiteral("{numChar}"), QString::number(size)));
    m_loading = false;
}

void TPushButtonConfigForm::LoadButtonNames()
{
    const int shown = std::min<int>(static_cast<int>(m_buttons.size()), MaxRows);
    for (int row = 0; row < shown; ++row)
        m_names[row]->setText(m_buttons[static_cast<size_t>(row)]->GetCaption());
}

// Decides whether the disabled choice is offered. LoadResponseTimes builds the item list with this
// answer and ComboIndexOf relies on the same one, so index and list stay in step.
bool TPushButtonConfigForm::AllowsDisabled(const TChannel &button) const
{
    for (TModuleType type : WithoutDisabledResponse)
        if (Module()->GetTypeId() == type)
            return false;
    return !IsButtonClaimedByOtherMode(*Module(), button);
}

// Turns a stored response time into a combo index, or -1 if the list can't show it. A virtual
// button has 0 at index 0 and any other value at index 1, if disabling is allowed. For the others
// the index equals the value: 3 gives 3, 4 gives 4 only when disabling is allowed, and 7 gives -1.
int TPushButtonConfigForm::ComboIndexOf(const TChannel &button, int value) const
{
    const bool isVirtual = button.GetOptions().Contains(coVirtual);
    const bool allowed = AllowsDisabled(button);
    if (isVirtual) {
        if (value == 0)
            return 0;
        return allowed ? 1 : -1;
    }
    if (value >= 0 && value <= 3)
        return value;
    return value == DisabledCode && allowed ? DisabledCode : -1;
}

// The way back from index to stored value: index 1 of a virtual button gives 4, index 1 of another
// button gives 1. The index must not be -1; SaveToModule checks that first.
int TPushButtonConfigForm::ValueOfIndex(const TChannel &button, int index) const
{
    if (button.GetOptions().Contains(coVirtual))
        return index == 0 ? 0 : DisabledCode;
    return index;
}

void TPushButtonConfigForm::LoadResponseTimes()
{
    // Restored at the end rather than cleared, because LoadFromModule calls this halfway through
    // its own loading and still needs the flag set.
    const bool wasLoading = m_loading;
    m_loading = true;
    const int shown = std::min<int>(static_cast<int>(m_buttons.size()), MaxRows);
    for (int row = 0; row < shown; ++row) {
        TChannel *button = m_buttons[static_cast<size_t>(row)];
        QStringList items;
        FillResponseTimeItems(button, items, AllowsDisabled(*button));
        QComboBox *combo = m_combos[row];
        combo->clear();
        combo->addItems(items);
    }
    for (int row = 0; row < shown; ++row) {
        TChannel *button = m_buttons[static_cast<size_t>(row)];
        QComboBox *combo = m_combos[row];
        if (auto *response = dynamic_cast<IResponseTime *>(button))
            combo->setCurrentIndex(ComboIndexOf(*button, response->GetResponseTime()));
        // Undoes what an earlier load may have left on the row before the button's current mode is
        // looked at.
        combo->setEnabled(true);
        SetRowImage(row, -1, QString());
        // Tested first, and the combo stays enabled: a claimed button may still change its time
        // and only loses the disabled choice. Dual and multi mode lock the combo altogether.
        if (IsButtonClaimedByOtherMode(*Module(), *button)) {
            SetRowImage(row, LinkedButtonPicture,
                        tr("Ce bouton est utilisé dans un mode double ou multi d'un autre canal. Par conséquent, son "
                           "temps de réaction ne peut pas être mis sur désactivé."));
        } else if (IsDualModeButton(*button)) {
            SetRowImage(row, DualModePicture,
                        tr("Ce bouton est configuré en mode double, son temps de réaction ne peut donc pas être "
                           "modifié. S'il vous plaît régler-le sur mode normal d'abord."));
            combo->setEnabled(false);
        } else if (IsMultiModeButton(*button)) {
            SetRowImage(row, MultiModePicture,
                        tr("Ce bouton est configuré en mode multiple, son temps de réaction ne peut donc pas être "
                           "modifié. S'il vous plaît régler-le sur mode normal d'abord."));
            combo->setEnabled(false);
        }
    }
    m_loading = wasLoading;
}

// Remembers the picture number next to the pixmap, so that ResponseTimeImageIndex can report it. A
// negative number clears the picture.
void TPushButtonConfigForm::SetRowImage(int row, int picture, const QString &hint)
{
    m_imageIndex[row] = picture;
    QLabel *image = m_images[row];
    if (picture < 0)
        image->clear();
    else
        image->setPixmap(GetListImage(ilOptions, picture).pixmap(QSize(16, 16)));
    image->setToolTip(hint);
}

// Writes every shown row, changed or not, and then the long-press delay if the module has one.
void TPushButtonConfigForm::SaveToModule()
{
    const int shown = std::min<int>(static_cast<int>(m_buttons.size()), MaxRows);
    for (int row = 0; row < shown; ++row) {
        TChannel *button = m_buttons[static_cast<size_t>(row)];
        button->SetCaption(m_names[row]->text());
        auto *response = dynamic_cast<IResponseTime *>(button);
        const int index = m_combos[row]->currentIndex();
        // A value the list cannot show stays as it was.
        if (response && index >= 0)
            response->SetResponseTime(static_cast<std::uint8_t>(ValueOfIndex(*button, index)));
    }
    if (auto *delay = dynamic_cast<IModuleLongPressedDelay *>(Module()))
        if (cbLongPressedDelay->currentIndex() >= 0)
            delay->SetModuleLongPressedDelay(static_cast<std::uint8_t>(cbLongPressedDelay->currentIndex()));
}

// Checked against MaxRows, not the number of buttons, so a hidden row still returns its widget.
// The getters below do the same.
QComboBox *TPushButtonConfigForm::GetResponseTimeCombo(int index) const
{
    return index >= 0 && index < MaxRows ? m_combos[index] : nullptr;
}

QLineEdit *TPushButtonConfigForm::GetNameEdit(int index) const
{
    return index >= 0 && index < MaxRows ? m_names[index] : nullptr;
}

QLabel *TPushButtonConfigForm::GetResponseTimeImage(int index) const
{
    return index >= 0 && index < MaxRows ? m_images[index] : nullptr;
}

// Gives -1 both for a row without a picture and for an index out of range.
int TPushButtonConfigForm::ResponseTimeImageIndex(int index) const
{
    return index >= 0 && index < MaxRows ? m_imageIndex[index] : -1;
}

void TPushButtonConfigForm::txtNameChange(int row)
{
    // The name goes to the channel as it is typed, so that the other tabs,
    // which list the channels, show it at once.
    if (m_loading || row < 0 || row >= MaxRows || row >= static_cast<int>(m_buttons.size()))
        return;
    TChannel *button = m_buttons[static_cast<size_t>(row)];
    button->SetCaption(m_names[row]->text());
    // Comes after SetCaption, so that whoever reacts to the change reads the new name.
    button->Changed();
}

// Handles a choice in one row but saves the whole form, before OnChange, so that the callback
// finds the new values in the module.
void TPushButtonConfigForm::cbResponseTimeChange(int row)
{
    if (m_loading || row < 0 || row >= MaxRows || row >= static_cast<int>(m_buttons.size()))
        return;
    QComboBox *combo = m_combos[row];
    // A button in dual or multi mode goes back to index 0 whatever was picked. Its combo can still
    // be enabled here, for instance when another mode claims the button too.
    if (combo->currentIndex() > 0 && IsDualOrMultiModeButton(*m_buttons[static_cast<size_t>(row)]))
        combo->setCurrentIndex(0);
    SaveToModule();
    if (OnChange)
        OnChange();
}
