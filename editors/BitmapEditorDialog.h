#pragma once

// "Éditeur d'image OLED": composes one display page of an OLED glass panel
// from nine texts, four corner icons, bold text and two divider lines, and
// shows the rendered page as it goes (editors/OledPageRenderer.h). The
// dialog never reads the page's bitmap: closing it with OK replaces the
// page by the composition.

#include <QDialog>
#include <QImage>

#include <array>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TOledPicture;

class TBitmapEditorDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TBitmapEditorDialog(QWidget *owner = nullptr);
    ~TBitmapEditorDialog() override;

    // Copies Picture's icons, texts, bold flag and dividers into the
    // dialog and renders; the caller keeps its picture.
    void SetOledPicture(const TOledPicture &picture);
    // A new picture (the caller owns it): the rendered page with the
    // dialog's elements.
    std::unique_ptr<TOledPicture> OledPicture() const;

    // The rendered page.
    const QImage &Canvas() const { return m_canvas; }
    // The font family the page is drawn in (OledGlassFontName by default).
    QString FontName() const { return m_fontName; }
    void SetFontName(const QString &family);
    // The folder the icon dialog looks for "LCD Icons" in (empty: the program's).
    void SetProgramFolder(const QString &folder) { m_programFolder = folder; }

    void BitmapChanged();
    void btnTopLeftClick() { EditIcon(1); }
    void btnTopRightClick() { EditIcon(2); }
    void btnBottomLeftClick() { EditIcon(3); }
    void btnBottomRightClick() { EditIcon(4); }

    QLineEdit *txtCenterLeft = nullptr;
    QLineEdit *txtCenter = nullptr;
    QLineEdit *txtCenterRight = nullptr;
    QLineEdit *txtBottomLeft = nullptr;
    QLineEdit *txtBottomCenter = nullptr;
    QLineEdit *txtBottomRight = nullptr;
    QLineEdit *txtTopLeft = nullptr;
    QLineEdit *txtTopCenter = nullptr;
    QLineEdit *txtTopRight = nullptr;
    QCheckBox *chkBold = nullptr;
    QCheckBox *chkHorizontalDiv = nullptr;
    QCheckBox *chkVerticalDiv = nullptr;
    QPushButton *btnTopLeft = nullptr;
    QPushButton *btnTopRight = nullptr;
    QPushButton *btnBottomLeft = nullptr;
    QPushButton *btnBottomRight = nullptr;
    QLabel *imgLcd = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    // The edits by text slot 0-8.
    std::array<QLineEdit *, 9> TextEdits() const;
    void EditIcon(int slot);

    // Texts, icons and flags of the page being composed.
    std::unique_ptr<TOledPicture> m_elements;
    QImage m_canvas;
    QString m_fontName;
    QString m_programFolder;
    bool m_loading = false;
};
