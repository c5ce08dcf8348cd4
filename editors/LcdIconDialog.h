#pragma once

// "Icône LCD": chooses the picture of one corner icon of a display page from
// a bitmap file, or clears it. The icon sets live in "LCD Icons" beside the
// program, together with an HTML guide that shows them all.

#include <QDialog>
#include <QImage>

class QAction;
class QLabel;
class QPushButton;

class TLcdIconDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr const char *IconFolderName = "LCD Icons";
    static constexpr const char *GuideFileName = "guide_xgl4e_01_lcd_icons.html";

    explicit TLcdIconDialog(QWidget *owner = nullptr);

    // The icon being edited; a null image is no icon.
    const QImage &Picture() const { return m_picture; }
    void SetPicture(const QImage &picture);

    // The folder that holds "LCD Icons"; by default the program's own.
    QString ProgramFolder() const;
    void SetProgramFolder(const QString &folder) { m_programFolder = folder; }
    QString IconFolder() const;
    QString GuidePath() const;

    // "&Charger...": a bitmap file from the icon folder becomes the picture;
    // a file that is no picture is reported and changes nothing.
    void actLoadIconExecute();
    // "Tout &effacer"
    void actClearIconExecute();
    // "Afficher la liste": opens the guide when it is there.
    void lblListClick();
    void lblListMouseEnter();
    void lblListMouseLeave();

    QLabel *imgIcon = nullptr;
    QLabel *lblList = nullptr;
    QAction *actLoadIcon = nullptr;
    QAction *actClearIcon = nullptr;
    QPushButton *btnLoadIcon = nullptr;
    QPushButton *btnClearIcon = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ShowPicture();

    QImage m_picture;
    QString m_programFolder;
};
