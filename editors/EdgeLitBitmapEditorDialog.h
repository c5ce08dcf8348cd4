#pragma once

// "Edge Lit OLED éditeur d'image": composes one OLED page of the edge-lit
// panel with display from nine text lines (a left, a centre and a right text
// each, and up to three icons), one font size and a bold flag, and shows the
// page as the panel will (TEdgeLitOledDrawer) after every change.
//
// The dialog works on a copy of its own: the caller's picture changes only
// when the caller copies the working copy back after OK.

#include <QDialog>

#include <array>
#include <memory>

class QAbstractButton;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class TEdgeLitOledPicture;

class TEdgeLitBitmapEditorDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int LineCount = 9;
    static constexpr int IconTagBase = 500;

    explicit TEdgeLitBitmapEditorDialog(QWidget *owner = nullptr);
    ~TEdgeLitBitmapEditorDialog() override;

    // The working copy (owned by the dialog); a new empty picture until
    // SetOledPicture is called.
    TEdgeLitOledPicture &OledPicture() const { return *m_picture; }
    // Stores a deep copy of Picture and loads the controls from it.
    void SetOledPicture(const TEdgeLitOledPicture &picture);

    // The folder the icon dialog looks for "LCD Icons" in (empty: the program's).
    void SetProgramFolder(const QString &folder) { m_programFolder = folder; }

    // The edit with tag 3 x line + position (0 left, 1 centre, 2 right), and
    // the icon button with tag 500 + 3 x line + position (null where the
    // line has none: lines other than 0, 4 and 8 have no centre icon).
    QLineEdit *TextEdit(int line, int position) const;
    QToolButton *IconButton(int line, int position) const;

    void TextChange(QLineEdit *edit);
    void IconButtonClick(QAbstractButton *button);
    void txtFontSizeChange();
    void chkBoldClick();
    // Draws the working copy and shows it.
    void RenderPreview();

    QSpinBox *txtFontSize = nullptr;
    QCheckBox *chkBold = nullptr;
    QLabel *imgLcd = nullptr;
    QFrame *imgGlassPanel = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    void LoadControls();

    std::unique_ptr<TEdgeLitOledPicture> m_picture;
    std::array<QLineEdit *, 3 * LineCount> m_edits{};
    std::array<QToolButton *, 3 * LineCount> m_iconButtons{};
    QString m_programFolder;
    bool m_loading = false;
};
