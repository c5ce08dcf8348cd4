#pragma once

// The "Palette de couleurs" tab of the edge-lit editors: the module's
// palette entries 1-31 as rows 0-30 of a list (row 0, "Off", greyed and
// fixed; the fixed entry 31 is never listed), the colour picker for an
// entry's colour, in-place edits of its name (no longer than the 16
// characters the module keeps) and remark, and the palette saved to or read from a ".tcc" file. The frame
// edits the module's palette objects directly; the module encodes them when
// the editor closes.

#include "editors/ConfigForm.h"

#include <functional>

class QAction;
class QToolBar;
class QTreeView;
class TColorPaletteModel;
class TEdgeLit;

class TColorPaletteFrame : public TConfigPart
{
    Q_OBJECT

public:
    enum TColumn { colIndex, colColor, colBrightness, colName, colRemark, ColumnCount };

    explicit TColorPaletteFrame(QWidget *parent = nullptr);
    ~TColorPaletteFrame() override;

    // Stores the module and lists its palette.
    void SetEdgeLit(TEdgeLit *module);
    TEdgeLit *EdgeLit() const { return m_module; }

    // After an entry changed here (colour dialog or in-place edit); a file
    // read does not raise it.
    std::function<void()> OnColorChanged;

    void UpdateActions() override;
    void actEditColorExecute();
    void actEditNameExecute();
    void actEditRemarkExecute();
    void actOpenExecute();
    void actSaveExecute();
    // The list shows the palette again.
    void Repaint();
    // Called by the model after an in-place edit.
    void ColorChanged();

    QToolBar *tbQuick = nullptr;
    QAction *actEditColor = nullptr;
    QAction *actEditName = nullptr;
    QAction *actEditRemark = nullptr;
    QAction *actOpen = nullptr;
    QAction *actSave = nullptr;
    QTreeView *vstColors = nullptr;

private:
    int SelectedRow() const;
    void EditCell(int column);

    TEdgeLit *m_module = nullptr;
    TColorPaletteModel *m_model = nullptr;
};
