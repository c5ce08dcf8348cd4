#pragma once

// A help marker: a small help icon that forms place next to a setting.
// Resting the mouse on it shows a tooltip; clicking it opens the hints guide
// in the browser at the paragraph of that setting. Forms give the marker the
// paragraph's anchor name (the constructor's Anchor, or setToolTip before it
// is first shown); when it first shows, the marker takes that over as its
// HintMessage and shows the standard tooltip instead.
//
// The marker carries the "hintMarker" property by which the main window shows
// or hides every marker of every window; new markers start hidden while the
// ShowHintMarkers setting is off.
//
// The guide is "Manuals/guide_brindo_hints_<nl|fr|en>.html" beside the
// program; without it, the copy on the maker's web server (the installation
// value OnlineGuideUrl, bus/InstallationSettings.h) under
// "/downloads/brindo/00_general/"; without that, nothing opens.

#include "app/dialogs/ManualList.h"

#include <QString>
#include <QUrl>
#include <QWidget>

class QToolButton;

class THintImageFrame : public QWidget
{
    Q_OBJECT

public:
    explicit THintImageFrame(QWidget *owner = nullptr, const QString &anchor = QString());

    QString HintMessage() const { return m_hintMessage; }
    // A text of the marker's own: shown as its tooltip; clicks do nothing.
    void SetHintMessage(const QString &value);
    bool GetClickHelp() const { return m_clickHelp; }
    void SetMarkerVisible(bool value) { setVisible(value); }

    // The folder that holds "Manuals/"; the program's own unless set.
    void SetProgramFolder(const QString &folder) { m_programFolder = folder; }

    // Opens the guide at HintMessage (only while click help is on). A
    // failure to open is not reported.
    void imgHintClick();

    // The guide's address at Anchor: the local file when there is one in
    // ProgramFolder, else the online copy on OnlineServer, else empty.
    static QUrl GuideUrl(const QString &programFolder, TManualLanguage language, const QString &onlineServer,
                         const QString &anchor);
    // The standard tooltip of a marker that opens the guide.
    static QString ClickHelpText();

    QToolButton *imgHint = nullptr;

protected:
    bool event(QEvent *event) override;

private:
    QString m_hintMessage;
    QString m_programFolder;
    bool m_clickHelp = true;
    bool m_swapped = false;
};
