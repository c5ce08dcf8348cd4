/*
 * Edits which palette colour lights each edge of an edge-lit panel, in one frame for feedback
 * (continuous, slow and fast blinking) and one for ambient light. Both work on the module's own
 * objects: a pick in a combo is written there at once and the swatches are then painted from
 * there. SetEdgeLit has to run before LoadFromModule, which fills the combos from the module's
 * palette; m_filling marks such programmed changes so that the combo handlers ignore them. The
 * copy commands write the same sets into other pages or into modules picked in a dialog.
 */
#include "editors/LedColorFrames.h"

#include "app/dialogs/ModalRun.h"
#include "app/dialogs/ModuleSelectionDialog.h"
#include "app/project/Project.h"
#include "app/services/ImageLookups.h"
#include "app/shell/ArrowPainting.h"
#include "core/Modules.h"
#include "models/Thermostat.h"
#include "editors/PartGrids.h"
#include "models/EdgeLit.h"
#include "models/XEG2M.h"
#include "models/XEG4D.h"

#include <QAction>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int NoFeedback = 31;
// Index e is the edge number that EdgeColour and the position tables also take, so the orders must
// stay the same. The names end up in object names such as cbContinuousTop.
const char *const EdgeNames[4] = {"Top", "Right", "Bottom", "Left"};

// Draws the rows of the combo's list with their colour. The combo is its parent, so the delegate
// goes with it and the bare pointer stays valid.
class TPaletteItemDelegate : public QStyledItemDelegate
{
public:
    explicit TPaletteItemDelegate(TColorPaletteCombo *combo) : QStyledItemDelegate(combo), m_combo(combo) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (!m_combo->Palettes())
            return QStyledItemDelegate::paint(painter, option, index);
        // The colour number comes from the item data, not from the row: in the feedback list row 0
        // holds colour 31.
        const int colour = index.data(Qt::UserRole).toInt();
        painter->save();
        if (option.state & QStyle::State_Selected) {
            painter->fillRect(option.rect, option.palette.highlight());
            painter->setPen(option.palette.highlightedText().color());
        } else {
            painter->fillRect(option.rect, option.palette.base());
            painter->setPen(option.palette.text().color());
        }
        DrawColorPaletteItem(*painter, option.rect, m_combo->Palettes()->GetItem(colour), colour);
        painter->restore();
    }

private:
    TColorPaletteCombo *m_combo;
};

// The panel picture of the edge-lit list by type.
QPixmap PanelPicture(const TModule *module)
{
    int image = 4;
    switch (module->GetTypeId()) {
    case XEG1: image = 0; break;
    case XEG2: image = 1; break;
    case XEG4: image = 2; break;
    case XEG4D: image = 3; break;
    default: break;
    }
    return GetListImage(ilXEG, image).pixmap(96, 96);
}

// An invalid colour means no colour at all: the style sheet is emptied and the frame shows its
// plain background. The "swatch" property keeps the colour either way, so it can be read without
// parsing the style sheet.
void PaintSwatch(QFrame *swatch, const QColor &colour)
{
    if (!colour.isValid()) {
        swatch->setAutoFillBackground(false);
        swatch->setStyleSheet(QString());
    } else {
        swatch->setAutoFillBackground(true);
        swatch->setStyleSheet(QStringLiteral("background-color: %1;").arg(colour.name()));
    }
    swatch->setProperty("swatch", colour);
    swatch->update();
}

QFrame *NewSwatch(QWidget *parent, const QString &name)
{
    auto *swatch = new QFrame(parent);
    swatch->setObjectName(name);
    swatch->setFrameShape(QFrame::Box);
    swatch->setFixedSize(24, 20);
    return swatch;
}

// Built hidden; LoadFromModule of each frame decides whether it shows. A free function has no
// tr(), so the translation context is named here and both frames share it.
QWidget *NewTemperatureWarning(QWidget *parent)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("pnlTemp"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QHBoxLayout(panel);
    layout->addWidget(new QLabel(QCoreApplication::translate(
        "TLedFeedbackColorFrame",
        "Avertissement: un éclairage latéral peut entraîner des mesures de température erronées"), panel));
    panel->hide();
    return panel;
}

// Address 0xFF counts as no thermostat, just like a missing sensor object.
bool HasThermostatAddress(const TEdgeLit *module)
{
    const TTemperatureSensorWithOutputs *thermostat = module->TemperatureSensor();
    return thermostat && thermostat->GetAddress() != 0xFF;
}

// The edge-lit modules of the module's project the user picks, or none.
std::vector<TModule *> ChooseModules(QWidget *owner, TModule *module, TModuleTypes types)
{
    std::vector<TModule *> chosen;
    auto *project = dynamic_cast<TProject *>(module->GetBrindo());
    if (!project)
        return chosen;
    TModuleSelectionDialog dialog(*project, owner);
    dialog.SetMultiSelect(true);
    dialog.SetTypeFilter(types);
    dialog.ExcludeModule(module);
    if (ExecModal(dialog) != QDialog::Accepted)
        return chosen;
    const std::unique_ptr<TModules> selected = dialog.GetSelectedModules();
    for (int i = 0; i < selected->GetCount(); ++i)
        chosen.push_back(selected->GetItem(i));
    return chosen;
}

// A copy changed Target's objects only: the editor encodes it when it
// closes; outside an editor it is encoded at once.
void MarkChanged(QWidget *part, TModule *target)
{
    for (QWidget *w = part; w; w = w->parentWidget())
        if (auto *form = qobject_cast<TConfigForm *>(w)) {
            form->MarkModuleChanged(target);
            return;
        }
    target->SaveToMemory();
}

// Gives pointers into the module's own objects, in the order continuous, slow, fast that the set
// index s follows, so writing through them changes the module. Only TXEG4D uses page, which must
// be a valid page there. Another class gives three null pointers; CopyToModules tests its targets
// for that, while the other callers rely on the module being one of the three.
std::array<TColorEdgeOption *, 3> FeedbackSets(TModule *module, int page)
{
    if (auto *panel = dynamic_cast<TXEG4D *>(module)) {
        TEdgeLitOledPage &p = panel->Pages().GetItem(page);
        return {&p.FeedbackContinuous, &p.FeedbackSlowBlinking, &p.FeedbackFastBlinking};
    }
    if (auto *panel = dynamic_cast<TXEG124 *>(module))
        return {&panel->FeedbackContinuous, &panel->FeedbackSlowBlinking, &panel->FeedbackFastBlinking};
    if (auto *panel = dynamic_cast<TXEG2M *>(module))
        return {&panel->FeedbackContinuous, &panel->FeedbackSlowBlinking, &panel->FeedbackFastBlinking};
    return {nullptr, nullptr, nullptr};
}

// The feedback sets of every page (one page for the panels without display).
int FeedbackPageCount(TModule *module)
{
    return dynamic_cast<TXEG4D *>(module) ? TXEG4D::PageCount : 1;
}

// Simple mode: every page blinks in its continuous colours.
bool BlinksInContinuousColours(TModule *module)
{
    for (int page = 0; page < FeedbackPageCount(module); ++page) {
        // Each page is compared with its own continuous set; one differing set on one page is
        // enough to make the frame open with the blink rows.
        const auto sets = FeedbackSets(module, page);
        if (!(*sets[1] == *sets[0] && *sets[2] == *sets[0]))
            return false;
    }
    return true;
}

const TModuleTypes EdgeLitTypes = {XEG1, XEG2, XEG4, XEG4D, XEG2M};

} // namespace

std::uint8_t &EdgeColour(TColorEdgeOption &option, int edge)
{
    switch (edge) {
    case edTop: return option.Top;
    case edRight: return option.Right;
    case edBottom: return option.Bottom;
    default: return option.Left;
    }
}

TColorPaletteCombo::TColorPaletteCombo(QWidget *parent) : QComboBox(parent)
{
    setItemDelegate(new TPaletteItemDelegate(this));
    setMinimumWidth(170);
}

// Keeps the address of the palettes, because the delegate looks the entries up again at each
// paint; they must live as long as the combo shows them. clear and the first addItem can change
// the current index and so emit currentIndexChanged, which is why the frames set m_filling around
// this call.
void TColorPaletteCombo::Fill(const TColorPalettes &palettes, const std::vector<int> &colours)
{
    m_palettes = &palettes;
    clear();
    for (int colour : colours)
        addItem(ColorPaletteItemText(palettes.GetItem(colour), colour), colour);
}

int TColorPaletteCombo::ColourAt(int item) const
{
    return itemData(item).toInt();
}

// ---------------------------------------------------------------------------

TLedFeedbackColorFrame::TLedFeedbackColorFrame(QWidget *parent) : TConfigPart(parent)
{
    setObjectName(QStringLiteral("LedFeedbackColorFrame"));
    auto *layout = new QVBoxLayout(this);
    auto *info = new QLabel(tr("Régler l'éclairage de retour.\r\nPour désactiver complètement la rétroaction, réglez "
                               "sur « pas de rétroaction ».\r\nCela n'a aucune influence sur l'éclairage ambiant."),
                            this);
    layout->addWidget(info);
    pnlTemp = NewTemperatureWarning(this);
    layout->addWidget(pnlTemp);

    auto *bar = new QHBoxLayout;
    btnPreviousPage = new QPushButton(tr("&Précédent"), this);
    btnPreviousPage->setObjectName(QStringLiteral("btnPreviousPage"));
    lblPage = new QLabel(this);
    lblPage->setObjectName(QStringLiteral("lblPage"));
    btnNextPage = new QPushButton(tr("&Suivant"), this);
    btnNextPage->setObjectName(QStringLiteral("btnNextPage"));
    btnCopyTo = new QToolButton(this);
    btnCopyTo->setObjectName(QStringLiteral("btnCopyTo"));
    btnCopyTo->setText(tr("Copier vers"));
    btnCopyTo->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(btnCopyTo);
    actModules = menu->addAction(tr("Modules"));
    actModules->setObjectName(QStringLiteral("actModules"));
    mnuPages = menu->addMenu(tr("Pages"));
    mnuPages->setObjectName(QStringLiteral("mnuPages"));
    actAllPages = mnuPages->addAction(tr("Toutes les pages"));
    actAllPages->setObjectName(QStringLiteral("actAllPages"));
    mnuPages->addSeparator();
    // p counts from 0 as in CopyToPage, while the texts and object names count from 1.
    for (int p = 0; p < 8; ++p) {
        actPages[static_cast<size_t>(p)] = mnuPages->addAction(tr("Page %1").arg(p + 1));
        actPages[static_cast<size_t>(p)]->setObjectName(QStringLiteral("actPage%1").arg(p + 1));
        connect(actPages[static_cast<size_t>(p)], &QAction::triggered, this,
                [this, p] { RunShowingErrors([this, p] { CopyToPage(p); }); });
    }
    btnCopyTo->setMenu(menu);
    bar->addWidget(btnPreviousPage);
    bar->addWidget(lblPage);
    bar->addWidget(btnNextPage);
    bar->addStretch(1);
    bar->addWidget(btnCopyTo);
    layout->addLayout(bar);
    connect(btnPreviousPage, &QPushButton::clicked, this, [this] { GoToPage(m_currentPage - 1); });
    connect(btnNextPage, &QPushButton::clicked, this, [this] { GoToPage(m_currentPage + 1); });
    connect(actAllPages, &QAction::triggered, this, [this] { RunShowingErrors([this] { CopyToPage(-1); }); });
    connect(actModules, &QAction::triggered, this, [this] { RunShowingErrors([this] { CopyToModules(); }); });

    // The rows sit in the middle of the frame.
    layout->addStretch(1);
    const QString rowCaptions[SetCount] = {tr("Continu"), tr("Clignotement lent"), tr("Clignotement rapide")};
    const char *setNames[SetCount] = {"Continuous", "SlowBlinking", "FastBlinking"};
    const char *imageNames[SetCount] = {"imgContinuous", "imgSlowFeedback", "imgFastFeedback"};
    for (int s = 0; s < SetCount; ++s) {
        auto *row = new QWidget(this);
        rows[static_cast<size_t>(s)] = row;
        auto *grid = new QGridLayout(row);
        captions[static_cast<size_t>(s)] = new QLabel(rowCaptions[s], row);
        grid->addWidget(captions[static_cast<size_t>(s)], 0, 0);
        auto *image = new QLabel(row);
        image->setObjectName(QLatin1String(imageNames[s]));
        image->setAlignment(Qt::AlignCenter);
        images[static_cast<size_t>(s)] = image;
        grid->addWidget(image, 2, 2);
        for (int e = 0; e < 4; ++e) {
            auto *combo = new TColorPaletteCombo(row);
            combo->setObjectName(QStringLiteral("cb%1%2").arg(QLatin1String(setNames[s]), QLatin1String(EdgeNames[e])));
            auto *swatch = NewSwatch(row, QStringLiteral("color%1%2").arg(QLatin1String(setNames[s]),
                                                                            QLatin1String(EdgeNames[e])));
            combos[static_cast<size_t>(s)][static_cast<size_t>(e)] = combo;
            swatches[static_cast<size_t>(s)][static_cast<size_t>(e)] = swatch;
            auto *cell = new QHBoxLayout;
            cell->addWidget(swatch);
            cell->addWidget(combo);
            // Row and column of each edge's cell around the picture at (2, 2): top above it, right
            // beside it, then bottom and left.
            static const int positions[4][2] = {{1, 2}, {2, 3}, {3, 2}, {2, 1}};
            grid->addLayout(cell, positions[e][0], positions[e][1]);
            connect(combo, &QComboBox::currentIndexChanged, this, [this, s, e] { ComboChanged(s, e); });
        }
        // Set 0 is the continuous one, the source of the copy, so only the two blink rows get the
        // button.
        if (s > 0) {
            auto *same = new QPushButton(tr("Identique à continu"), row);
            grid->addWidget(same, 4, 2);
            if (s == 1) {
                btnSlowFeedbackSameAsContinuous = same;
                same->setObjectName(QStringLiteral("btnSlowFeedbackSameAsContinuous"));
            } else {
                btnFastFeedbackSameAsContinuous = same;
                same->setObjectName(QStringLiteral("btnFastFeedbackSameAsContinuous"));
            }
            connect(same, &QPushButton::clicked, this, [this, s] { btnSameAsContinuousClick(s); });
        }
        layout->addWidget(row);
    }
    btnShowAdvanced = new QPushButton(tr("Montrer options pour clignoter (non recommandé)"), this);
    btnShowAdvanced->setObjectName(QStringLiteral("btnShowAdvanced"));
    connect(btnShowAdvanced, &QPushButton::clicked, this, [this] { btnShowAdvancedClick(); });
    layout->addWidget(btnShowAdvanced, 0, Qt::AlignLeft);
    layout->addStretch(1);
    if (parent && parent->layout())
        parent->layout()->addWidget(this);
}

// Only keeps the pointer and sets the pictures; the controls are filled by LoadFromModule. The
// module must not be null, because PanelPicture asks for its type.
void TLedFeedbackColorFrame::SetEdgeLit(TEdgeLit *module)
{
    m_module = module;
    const QPixmap picture = PanelPicture(module);
    for (QLabel *image : images)
        image->setPixmap(picture);
}

std::array<TColorEdgeOption *, TLedFeedbackColorFrame::SetCount> TLedFeedbackColorFrame::CurrentSets() const
{
    return FeedbackSets(m_module, m_currentPage);
}

// Can be called again: it returns to the first page and decides anew between simple and advanced
// mode. The page controls are shown for TXEG4D only.
void TLedFeedbackColorFrame::LoadFromModule()
{
    if (!m_module)
        return;
    pnlTemp->setVisible(HasThermostatAddress(m_module));
    const bool pages = dynamic_cast<TXEG4D *>(m_module) != nullptr;
    btnPreviousPage->setVisible(pages);
    btnNextPage->setVisible(pages);
    lblPage->setVisible(pages);
    mnuPages->menuAction()->setVisible(pages);
    m_currentPage = 0;
    if (pages)
        GoToPage(0);
    // The blink colours are shown once any page has blink colours of its own.
    m_advanced = !BlinksInContinuousColours(m_module);
    btnShowAdvanced->setVisible(!m_advanced);
    // Comes last, since LayRows inside it needs m_advanced and the combos need their lists. On a
    // first load the selection made by GoToPage above runs on empty lists and is made again here.
    Rebuild();
}

// In advanced mode the blink sets are kept as they are, because ComboChanged has already stored
// each pick. In simple mode each page's blink sets are overwritten from that page's own continuous
// set, not from the page on show.
void TLedFeedbackColorFrame::SaveToModule()
{
    if (!m_module || m_advanced)
        return;
    // Simple mode blinks in the continuous colours, on every page.
    for (int page = 0; page < FeedbackPageCount(m_module); ++page) {
        const auto sets = FeedbackSets(m_module, page);
        *sets[1] = *sets[0];
        *sets[2] = *sets[0];
    }
}

void TLedFeedbackColorFrame::Rebuild()
{
    if (!m_module)
        return;
    const TColorPalettes &palettes = m_module->ColorPalettes();
    // Item 0 is "no feedback" (colour 31), then colours 1..count - 2.
    std::vector<int> colours{NoFeedback};
    // With 32 entries this gives colours 1 to 30, so from item 1 on the item number equals the
    // colour number; SelectCombos depends on that.
    for (int c = 1; c < palettes.GetCount() - 1; ++c)
        colours.push_back(c);
    // Filling an empty combo selects its first item. Without the flag ComboChanged would then
    // write colour 31 into the module's edges.
    m_filling = true;
    for (auto &row : combos)
        for (TColorPaletteCombo *combo : row)
            combo->Fill(palettes, colours);
    m_filling = false;
    SelectCombos();
    LayRows();
}

void TLedFeedbackColorFrame::SelectCombos()
{
    const auto sets = CurrentSets();
    m_filling = true;
    for (int s = 0; s < SetCount; ++s)
        for (int e = 0; e < 4; ++e) {
            // Colour 12 selects item 12, while 0 and 31 select item 0. This changes only the
            // display: a stored 0 stays 0 until the user picks another item.
            const int colour = EdgeColour(*sets[static_cast<size_t>(s)], e);
            // Colour 0 ("Off") and 31 both show as "no feedback".
            const int item = colour == 0 || colour == NoFeedback ? 0 : colour;
            combos[static_cast<size_t>(s)][static_cast<size_t>(e)]->setCurrentIndex(item);
        }
    m_filling = false;
    PaintSwatches();
}

void TLedFeedbackColorFrame::PaintSwatches()
{
    const auto sets = CurrentSets();
    for (int s = 0; s < SetCount; ++s)
        for (int e = 0; e < 4; ++e) {
            const int colour = EdgeColour(*sets[static_cast<size_t>(s)], e);
            const TColorPalette &entry = m_module->ColorPalettes().GetItem(colour);
            PaintSwatch(swatches[static_cast<size_t>(s)][static_cast<size_t>(e)],
                        colour == NoFeedback ? QColor(Qt::white) : QColor(entry.Red, entry.Green, entry.Blue));
        }
}

// The continuous row is not hidden here; its caption is needed only to tell it from the blink
// rows, so it appears together with them.
void TLedFeedbackColorFrame::LayRows()
{
    captions[0]->setVisible(m_advanced);
    for (int s = 1; s < SetCount; ++s)
        rows[static_cast<size_t>(s)]->setVisible(m_advanced);
}

// Stores the pick in the current page's set at once, so changing the page needs no saving step.
// Changes made while m_filling is set are ignored.
void TLedFeedbackColorFrame::ComboChanged(int set, int edge)
{
    if (m_filling || !m_module)
        return;
    const int item = combos[static_cast<size_t>(set)][static_cast<size_t>(edge)]->currentIndex();
    if (item < 0)
        return;
    const auto colour = static_cast<std::uint8_t>(
        combos[static_cast<size_t>(set)][static_cast<size_t>(edge)]->ColourAt(item));
    const auto sets = CurrentSets();
    EdgeColour(*sets[static_cast<size_t>(set)], edge) = colour;
    // Simple mode keeps the two hidden blink sets equal to the continuous one, so their combos
    // follow. The same item number fits, because Rebuild fills all combos from one list; m_filling
    // keeps the two calls from coming back here.
    if (set == 0 && !m_advanced) {
        EdgeColour(*sets[1], edge) = colour;
        EdgeColour(*sets[2], edge) = colour;
        m_filling = true;
        combos[1][static_cast<size_t>(edge)]->setCurrentIndex(item);
        combos[2][static_cast<size_t>(edge)]->setCurrentIndex(item);
        m_filling = false;
    }
    PaintSwatches();
}

// Copies all four edges of the current page's continuous set; other pages keep theirs.
// SelectCombos then brings the combos and swatches in line.
void TLedFeedbackColorFrame::btnSameAsContinuousClick(int set)
{
    const auto sets = CurrentSets();
    *sets[static_cast<size_t>(set)] = *sets[0];
    SelectCombos();
}

// From here on ComboChanged no longer mirrors picks and SaveToModule no longer overwrites the
// blink sets. Only the next LoadFromModule can return to simple mode.
void TLedFeedbackColorFrame::btnShowAdvancedClick()
{
    m_advanced = true;
    LayRows();
    btnShowAdvanced->hide();
}

// Out-of-range pages and modules without pages are ignored. m_currentPage must change before
// SelectCombos, which reads the sets of that page.
void TLedFeedbackColorFrame::GoToPage(int page)
{
    auto *panel = dynamic_cast<TXEG4D *>(m_module);
    if (!panel || page < 0 || page >= TXEG4D::PageCount)
        return;
    m_currentPage = page;
    lblPage->setText(QStringLiteral("%1/%2").arg(page + 1).arg(TXEG4D::PageCount));
    btnPreviousPage->setEnabled(page > 0);
    btnNextPage->setEnabled(page < TXEG4D::PageCount - 1);
    for (int p = 0; p < 8; ++p)
        actPages[static_cast<size_t>(p)]->setVisible(p != page);
    SelectCombos();
}

// A negative page means all pages, the source included, which gets its own values back. The page
// on show thus keeps its colours, and the combos need no refresh.
void TLedFeedbackColorFrame::CopyToPage(int page)
{
    auto *panel = dynamic_cast<TXEG4D *>(m_module);
    if (!panel)
        return;
    const auto source = CurrentSets();
    // Copied by value, so the source stays fixed while the loop writes through pointers into the
    // same module.
    const std::array<TColorEdgeOption, 3> values = {*source[0], *source[1], *source[2]};
    for (int p = 0; p < TXEG4D::PageCount; ++p) {
        if (page >= 0 && p != page)
            continue;
        const auto target = FeedbackSets(panel, p);
        for (int s = 0; s < SetCount; ++s)
            *target[static_cast<size_t>(s)] = values[static_cast<size_t>(s)];
    }
}

void TLedFeedbackColorFrame::CopyToModules()
{
    if (!m_module)
        return;
    const bool sourcePages = dynamic_cast<TXEG4D *>(m_module) != nullptr;
    for (TModule *target : ChooseModules(this, m_module, EdgeLitTypes)) {
        if (auto *panel = dynamic_cast<TXEG4D *>(target)) {
            for (int p = 0; p < TXEG4D::PageCount; ++p) {
                // Between two modules with pages, page p goes to page p; a source without pages
                // gives its single group of sets to each target page.
                const auto from = FeedbackSets(m_module, sourcePages ? p : 0);
                const auto to = FeedbackSets(panel, p);
                for (int s = 0; s < SetCount; ++s)
                    *to[static_cast<size_t>(s)] = *from[static_cast<size_t>(s)];
            }
        } else {
            // A target without pages gets the page now on show. Null pointers mean a class
            // FeedbackSets does not know; such a target is skipped and not marked.
            const auto from = CurrentSets();
            const auto to = FeedbackSets(target, 0);
            if (!to[0])
                continue;
            for (int s = 0; s < SetCount; ++s)
                *to[static_cast<size_t>(s)] = *from[static_cast<size_t>(s)];
        }
        // Has to follow the copying: outside an editor MarkChanged encodes the target right away
        // from its objects.
        MarkChanged(this, target);
    }
}

// ---------------------------------------------------------------------------

TLedAmbientColorFrame::TLedAmbientColorFrame(QWidget *parent) : TConfigPart(parent)
{
    setObjectName(QStringLiteral("LedAmbientColorFrame"));
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(tr("Régler lumière ambiante"), this);
    layout->addWidget(heading);
    pnlTemp = NewTemperatureWarning(this);
    layout->addWidget(pnlTemp);
    btnCopyTo = new QToolButton(this);
    btnCopyTo->setObjectName(QStringLiteral("btnCopyTo"));
    btnCopyTo->setText(tr("Copier vers"));
    btnCopyTo->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(btnCopyTo);
    actModules = menu->addAction(tr("Modules"));
    actModules->setObjectName(QStringLiteral("actModules"));
    btnCopyTo->setMenu(menu);
    connect(actModules, &QAction::triggered, this, [this] { RunShowingErrors([this] { CopyToModules(); }); });
    layout->addWidget(btnCopyTo, 0, Qt::AlignRight);

    auto *grid = new QGridLayout;
    imgAmbient = new QLabel(this);
    imgAmbient->setObjectName(QStringLiteral("imgAmbient"));
    imgAmbient->setAlignment(Qt::AlignCenter);
    grid->addWidget(imgAmbient, 1, 1);
    for (int e = 0; e < 4; ++e) {
        auto *combo = new TColorPaletteCombo(this);
        combo->setObjectName(QStringLiteral("cbColor%1").arg(QLatin1String(EdgeNames[e])));
        auto *swatch = NewSwatch(this, QStringLiteral("color%1").arg(QLatin1String(EdgeNames[e])));
        combos[static_cast<size_t>(e)] = combo;
        swatches[static_cast<size_t>(e)] = swatch;
        auto *cell = new QHBoxLayout;
        cell->addWidget(swatch);
        cell->addWidget(combo);
        static const int positions[4][2] = {{0, 1}, {1, 2}, {2, 1}, {1, 0}};
        grid->addLayout(cell, positions[e][0], positions[e][1]);
        connect(combo, &QComboBox::currentIndexChanged, this, [this, e] { ComboChanged(e); });
    }
    layout->addLayout(grid);
    layout->addStretch(1);
    if (parent && parent->layout())
        parent->layout()->addWidget(this);
}

// The colors argument picks the set to edit, for example AmbientColors or, on an XEG2M,
// ExtraEdgeColors. It is a bare pointer that the frame writes through, so the set must live as
// long as the frame uses it.
void TLedAmbientColorFrame::SetEdgeLit(TEdgeLit *module, TColorEdgeOption *colors)
{
    m_module = module;
    m_colors = colors;
    imgAmbient->setPixmap(PanelPicture(module));
}

// Tells the set by its address: the frame edits the dark set only if m_colors points at this
// module's own ExtraEdgeColors. CopyToModules uses this to choose where the values go.
bool TLedAmbientColorFrame::EditsDarkSet() const
{
    auto *panel = dynamic_cast<TXEG2M *>(m_module);
    return panel && m_colors == &panel->ExtraEdgeColors;
}

void TLedAmbientColorFrame::LoadFromModule()
{
    if (!m_module)
        return;
    pnlTemp->setVisible(HasThermostatAddress(m_module));
    Rebuild();
}

void TLedAmbientColorFrame::Rebuild()
{
    if (!m_module || !m_colors)
        return;
    const TColorPalettes &palettes = m_module->ColorPalettes();
    // Item i is colour i; the last entry is not offered.
    std::vector<int> colours;
    for (int c = 0; c < palettes.GetCount() - 1; ++c)
        colours.push_back(c);
    m_filling = true;
    for (int e = 0; e < 4; ++e) {
        combos[static_cast<size_t>(e)]->Fill(palettes, colours);
        const int colour = EdgeColour(*m_colors, e);
        // A stored colour outside the list, such as 31 with 32 entries, selects nothing; the
        // module keeps it, since ComboChanged returns early while m_filling is set.
        combos[static_cast<size_t>(e)]->setCurrentIndex(colour < palettes.GetCount() - 1 ? colour : -1);
    }
    m_filling = false;
    PaintSwatches();
}

void TLedAmbientColorFrame::PaintSwatches()
{
    for (int e = 0; e < 4; ++e) {
        const TColorPalette &entry = m_module->ColorPalettes().GetItem(EdgeColour(*m_colors, e));
        // Black ("Off") leaves the swatch without colour.
        PaintSwatch(swatches[static_cast<size_t>(e)],
                    entry.GetColor() == 0 ? QColor() : QColor(entry.Red, entry.Green, entry.Blue));
    }
}

void TLedAmbientColorFrame::ComboChanged(int edge)
{
    if (m_filling || !m_colors)
        return;
    const int item = combos[static_cast<size_t>(edge)]->currentIndex();
    if (item < 0)
        return;
    // The item number itself is the colour here, unlike in the feedback frame, where item 0 means
    // 31.
    EdgeColour(*m_colors, edge) = static_cast<std::uint8_t>(item);
    PaintSwatches();
    // Called after the module and the swatches are up to date, so the receiver sees the new
    // colour. It may be unset.
    if (OnChange)
        OnChange(this);
}

void TLedAmbientColorFrame::CopyToModules()
{
    if (!m_module || !m_colors)
        return;
    const bool dark = EditsDarkSet();
    const TColorEdgeOption values = *m_colors;
    // The dark set is copied between XEG2M panels alone, so only that type is offered for it;
    // ambient colours can go to the other edge-lit types too.
    for (TModule *target : ChooseModules(this, m_module, dark ? TModuleTypes{XEG2M} : EdgeLitTypes)) {
        if (dark) {
            if (auto *panel = dynamic_cast<TXEG2M *>(target))
                panel->ExtraEdgeColors = values;
            else
                continue;
        } else if (auto *panel = dynamic_cast<TEdgeLit *>(target)) {
            panel->AmbientColors = values;
        } else {
            continue;
        }
        MarkChanged(this, target);
    }
}
