#pragma once

// The edge colour tabs of the edge-lit editors. An edge-lit panel lights the
// four edges of its glass (top, right, bottom, left) in palette colours,
// given as colour numbers 0-31 (0 the fixed "Off", 31 the fixed "Ambient"
// entry, which as a feedback colour means no feedback on that edge).
//
// TLedFeedbackColorFrame edits the three feedback sets (continuous, slow and
// fast blinking): of the module on the panels without display, of one OLED
// page at a time on the panel with display. In simple mode the blinking sets
// follow the continuous one. TLedAmbientColorFrame edits one ambient set (the
// panel with motion detector has a second, for darkness). Both copy their
// values to other edge-lit modules of the project; each target is marked
// changed on the editor, so closing encodes it.

#include "editors/ConfigForm.h"
#include "models/ColorPalettes.h"

#include <QComboBox>

#include <array>
#include <functional>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class TEdgeLit;

// An owner-drawn combo of palette entries; each item's data is its colour
// number.
class TColorPaletteCombo : public QComboBox
{
    Q_OBJECT

public:
    explicit TColorPaletteCombo(QWidget *parent = nullptr);
    // Items for Colours, drawn from Palettes.
    void Fill(const TColorPalettes &palettes, const std::vector<int> &colours);
    int ColourAt(int item) const;
    const TColorPalettes *Palettes() const { return m_palettes; }

private:
    const TColorPalettes *m_palettes = nullptr;
};

// The edge order of the controls.
enum TEdge { edTop, edRight, edBottom, edLeft };
std::uint8_t &EdgeColour(TColorEdgeOption &option, int edge);

class TLedFeedbackColorFrame : public TConfigPart
{
    Q_OBJECT

public:
    // pftNormal, pftSlow, pftFast
    static constexpr int SetCount = 3;

    explicit TLedFeedbackColorFrame(QWidget *parent = nullptr);

    void SetEdgeLit(TEdgeLit *module);
    // Refills the combos, selects them from the current sets, repaints the
    // swatches and lays the rows out.
    void Rebuild();
    void LoadFromModule() override;
    void SaveToModule() override;

    int CurrentPage() const { return m_currentPage; }
    bool Advanced() const { return m_advanced; }
    void GoToPage(int page);
    void btnShowAdvancedClick();
    void btnSameAsContinuousClick(int set);
    // Copies the current sets into page Page (-1: every page).
    void CopyToPage(int page);
    void CopyToModules();

    // combos[set][edge], swatches[set][edge]
    std::array<std::array<TColorPaletteCombo *, 4>, SetCount> combos{};
    std::array<std::array<QFrame *, 4>, SetCount> swatches{};
    std::array<QLabel *, SetCount> images{};
    std::array<QLabel *, SetCount> captions{};
    std::array<QWidget *, SetCount> rows{};
    QPushButton *btnShowAdvanced = nullptr;
    QPushButton *btnSlowFeedbackSameAsContinuous = nullptr;
    QPushButton *btnFastFeedbackSameAsContinuous = nullptr;
    QPushButton *btnPreviousPage = nullptr;
    QPushButton *btnNextPage = nullptr;
    QLabel *lblPage = nullptr;
    QToolButton *btnCopyTo = nullptr;
    QAction *actModules = nullptr;
    QMenu *mnuPages = nullptr;
    QAction *actAllPages = nullptr;
    std::array<QAction *, 8> actPages{};
    QWidget *pnlTemp = nullptr;

private:
    // The three sets being edited.
    std::array<TColorEdgeOption *, SetCount> CurrentSets() const;
    void ComboChanged(int set, int edge);
    void SelectCombos();
    void PaintSwatches();
    void LayRows();

    TEdgeLit *m_module = nullptr;
    int m_currentPage = 0;
    bool m_advanced = false;
    bool m_filling = false;
};

class TLedAmbientColorFrame : public TConfigPart
{
    Q_OBJECT

public:
    explicit TLedAmbientColorFrame(QWidget *parent = nullptr);

    void SetEdgeLit(TEdgeLit *module, TColorEdgeOption *colors);
    TColorEdgeOption *Colors() const { return m_colors; }
    void Rebuild();
    void LoadFromModule() override;
    void CopyToModules();
    // Whether the frame edits the darkness set of a panel with motion detector.
    bool EditsDarkSet() const;

    // After each edit.
    std::function<void(TLedAmbientColorFrame *sender)> OnChange;

    std::array<TColorPaletteCombo *, 4> combos{};
    std::array<QFrame *, 4> swatches{};
    QLabel *imgAmbient = nullptr;
    QToolButton *btnCopyTo = nullptr;
    QAction *actModules = nullptr;
    QWidget *pnlTemp = nullptr;

private:
    void ComboChanged(int edge);
    void PaintSwatches();

    TEdgeLit *m_module = nullptr;
    TColorEdgeOption *m_colors = nullptr;
    bool m_filling = false;
};
