/*
 * Shows the bus packets of a project as a filtered list with statistics, plots their bytes per
 * second, and offers actions to load, save, clear, resend or reuse them. The packets stay in the
 * project's log; the list model holds indices into it, so replacing or emptying the log must be
 * followed by a reset of the model. A logged packet travels from the project link to PacketLogged,
 * through the filter and into the list, while the chart reads the log separately from a timer,
 * using m_chartPosition as its bookmark. A new filter rebuilds both. Pausing leaves the logging
 * itself running.
 */
#include "tools/LoggingForm.h"

#include "app/project/Formatting.h"
#include "app/project/Project.h"
#include "app/services/AppServices.h"
#include "app/services/Settings.h"
#include "app/services/UiServices.h"
#include "app/shell/LazyIcon.h"
#include "app/shell/MainForm.h"
#include "app/shell/StartupWindows.h"
#include "app/shell/TrafficChart.h"
#include "bus/BusWrapper.h"
#include "bus/PacketLog.h"
#include "bus/Utils.h"
#include "core/Brindo.h"
#include "tools/LogFilterDialog.h"
#include "tools/PacketCreatorForm.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QDateTimeAxis>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QRegularExpression>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QValueAxis>
#include <QVBoxLayout>
#include <stdexcept>
#include <vector>

namespace {

// The context must equal the one in the QT_TRANSLATE_NOOP marks. The list model uses this function
// too, so its texts belong to the TLoggingForm context although it is another class.
QString Tr(const char *text)
{
    return QCoreApplication::translate("TLoggingForm", text);
}

// Milliseconds between two chart updates. The chart sums bytes per whole second, so this interval
// gives about one new point for each second.
constexpr int TrafficInterval = 1000;
// New lines come with every frame, hundreds a second on a busy bus; the list
// paints them (and scrolls to the last) at most once in this many ms, so
// that painting does not keep the windows from answering.
constexpr int ListPaintInterval = 40;
constexpr int ChartLimit = 2048;
// Top of the bytes axis, a little above ChartLimit so that the limit line at 2048 is drawn inside
// the plot and not on its edge.
constexpr int ChartMaximum = 2100;
constexpr const char *LogFileFilter = "Brindo Packet Log (*.log)|*.log|Text File (*.txt)|*.txt|All Files (*.*)|*.*";

// The actions: name, caption, and whether the tool bar shows it.
struct TActionRow
{
    // Becomes the object name of the QAction, which is the key that Action() searches by. Renaming
    // an entry means changing each lookup of that name as well.
    const char *Name;
    const char *Caption;
    void (TLoggingForm::*Execute)();
};
// CreateActions makes one QAction per row. Tool bar, filter row and context menu then pick from
// these by name, so the order here does not decide where a command appears.
const TActionRow ActionRows[] = {
    {"actLoadLog", QT_TRANSLATE_NOOP("TLoggingForm", "Charger"), &TLoggingForm::actLoadLogExecute},
    {"actClearLog", QT_TRANSLATE_NOOP("TLoggingForm", "Effacer"), &TLoggingForm::actClearLogExecute},
    {"actResendPacket", QT_TRANSLATE_NOOP("TLoggingForm", "Renvoyer"), &TLoggingForm::actResendPacketExecute},
    {"actUsePacket", QT_TRANSLATE_NOOP("TLoggingForm", "Utiliser"), &TLoggingForm::actUsePacketExecute},
    {"actNewPacket", QT_TRANSLATE_NOOP("TLoggingForm", "Nouveau"), &TLoggingForm::actNewPacketExecute},
    {"actSaveLog", QT_TRANSLATE_NOOP("TLoggingForm", "Enregistrer"), &TLoggingForm::actSaveLogExecute},
    {"actOpenLogFolder", QT_TRANSLATE_NOOP("TLoggingForm", "Journals"), &TLoggingForm::actOpenLogFolderExecute},
    {"actPauseLog", QT_TRANSLATE_NOOP("TLoggingForm", "Suspendre"), &TLoggingForm::actPauseLogExecute},
    {"actResumeLog", QT_TRANSLATE_NOOP("TLoggingForm", "Réactiver"), &TLoggingForm::actResumeLogExecute},
    {"actClearFilter", QT_TRANSLATE_NOOP("TLoggingForm", "Effacer"), &TLoggingForm::actClearFilterExecute},
    {"actHelpFilter", QT_TRANSLATE_NOOP("TLoggingForm", "Aide"), &TLoggingForm::actHelpFilterExecute},
};

// Errors of the actions go to a message box and never into the event loop.
template <typename F>
void Guarded(F &&action)
{
    // An exception ends the action at the point where it was thrown, so the steps after it do not
    // run. Actions therefore do the work that can fail before they change the state of the form.
    try {
        action();
    } catch (const Exception &e) {
        ShowErrorMessage(e.Message());
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromUtf8(e.what()));
    }
}

// The second of a time stamp as a number that orders and compares cheaply.
qint64 SecondKey(const QDateTime &time)
{
    // Days times 86400 plus the seconds since midnight: 10:00:01.200 and 10:00:01.900 both add
    // 36001 to their day and so get the same key, while 10:00:02.000 adds 36002. Dividing integers
    // drops the milliseconds.
    return time.date().toJulianDay() * 86400 + time.time().msecsSinceStartOfDay() / 1000;
}

// The chart's x value of that second: its start, in epoch milliseconds.
qreal SecondX(const QDateTime &time)
{
    // Rebuilding the time from hour, minute and second cuts off the milliseconds, so all packets
    // of one second get exactly the same x. TrafficTimerTick depends on this when it compares x
    // values with ==; whole milliseconds of this size are exact in a double.
    const QTime t = time.time();
    return static_cast<qreal>(QDateTime(time.date(), QTime(t.hour(), t.minute(), t.second())).toMSecsSinceEpoch());
}

QString PriorityName(std::uint8_t priorityByte)
{
    // A code outside these four gives an empty cell and not an error, since a logged frame may
    // carry any value in this byte.
    switch (priorityByte) {
    case 0xFB:
        return Tr(QT_TRANSLATE_NOOP("TLoggingForm", "Basse"));
    case 0xF8:
        return Tr(QT_TRANSLATE_NOOP("TLoggingForm", "Haute"));
    case 0xF9:
        return Tr(QT_TRANSLATE_NOOP("TLoggingForm", "Microprogramme"));
    case 0xFA:
        return Tr(QT_TRANSLATE_NOOP("TLoggingForm", "Tiers"));
    default:
        return {};
    }
}

QString ByteText(std::uint8_t value, bool binary)
{
    // Two hexadecimal digits with a leading zero, in capitals: 10 becomes "0A". Qt writes the
    // hexadecimal letters small, hence the toUpper.
    return binary ? ByteToBinaryText(value) : QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

// The lines of the list: log indices, texts made when painted.
class TPacketLogListModel : public QAbstractTableModel
{
public:
    // The log and both check boxes are borrowed and read at paint time, so they have to outlive
    // the painting of the list. The model is not told when a box is toggled; the form calls
    // Repaint for that.
    TPacketLogListModel(const TPacketLog &log, const QCheckBox *complete, const QCheckBox *binary, QObject *parent)
        : QAbstractTableModel(parent), m_log(log), m_complete(complete), m_binary(binary)
    {
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // A valid parent is a line of the list, and lines have no children. Returning 0 there
        // keeps the tree view flat.
        return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 9; }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        // One caption per column, in the order of the cases in data(). The count must match
        // columnCount, because section is used as the index without a check.
        static const char *const headers[] = {
            "",
            QT_TRANSLATE_NOOP("TLoggingForm", "Date"),
            QT_TRANSLATE_NOOP("TLoggingForm", "Heure"),
            QT_TRANSLATE_NOOP("TLoggingForm", "Adr."),
            QT_TRANSLATE_NOOP("TLoggingForm", "Commande"),
            QT_TRANSLATE_NOOP("TLoggingForm", "Paquet binaire"),
            QT_TRANSLATE_NOOP("TLoggingForm", "Rtr"),
            QT_TRANSLATE_NOOP("TLoggingForm", "Priorité"),
            QT_TRANSLATE_NOOP("TLoggingForm", "Délai"),
        };
        // Section 0 is answered apart because translating an empty source text is a special case
        // in Qt's catalogues, where the empty key holds the header of the translation file.
        return section == 0 ? QString() : Tr(headers[section]);
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        // Lines that were added while the monitor was paused carry the disabled mark and can be
        // neither selected nor, through the selection, resent or reused.
        return m_disabled[static_cast<size_t>(index.row())] ? Qt::NoItemFlags : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const int entry = m_rows[static_cast<size_t>(index.row())];
        // An index can point past the end for a moment, between the log being emptied or replaced
        // and the Reset that follows. Such a line is painted empty.
        if (entry < 0 || entry >= m_log.GetCount())
            return {};
        const TPacketLogEvent &event = m_log.GetEvent(entry);
        if (role == Qt::DecorationRole && index.column() == 0)
            return DirectionIcon(event.Direction == TPacketLogEvent::Received);
        if (role != Qt::DisplayRole)
            return {};
        const TPacket &packet = event.Packet;
        switch (index.column()) {
        case 0:
            return event.Direction == TPacketLogEvent::Received ? Tr(QT_TRANSLATE_NOOP("TLoggingForm", "Reçu"))
                                                                : Tr(QT_TRANSLATE_NOOP("TLoggingForm", "Envoyé"));
        case 1:
            return event.Time.toString(QStringLiteral("dd/MM/yyyy"));
        case 2:
            return event.Time.toString(QStringLiteral("HH:mm:ss.zzz"));
        case 3:
            return AddressToStr(packet.GetAddress());
        case 4:
            return event.GetCaption();
        case 5: {
            const bool binary = m_binary->isChecked();
            QString text;
            if (m_complete->isChecked()) {
                // The complete view prints the whole frame from its first byte.
                for (int i = 0; i < packet.GetFrameLength(); ++i)
                    text += ByteText(packet.Frame()[static_cast<size_t>(i)], binary) + QLatin1Char(' ');
            } else {
                // The short view starts at data byte 1, so byte 0 is left out. A packet with a
                // single data byte therefore shows an empty cell.
                for (int i = 1; i < packet.GetDataSize(); ++i)
                    text += ByteText(packet.GetData(i), binary) + QLatin1Char(' ');
            }
            return text;
        }
        case 6:
            return packet.GetRtr() ? Tr(QT_TRANSLATE_NOOP("TLoggingForm", "Allumer"))
                                   : Tr(QT_TRANSLATE_NOOP("TLoggingForm", "Éteindre"));
        case 7:
            return PriorityName(packet.Frame()[1]);
        case 8: {
            // The first line of the list and the first entry of the log have nothing to be
            // measured against.
            if (entry == 0 || index.row() == 0)
                return QString();
            // The delay is counted from the line above in the list, not from the neighbour in the
            // log. If a filter hides everything between a packet at 10:00:00.000 and one at
            // 10:00:00.250, the second shows "+250".
            const int previous = m_rows[static_cast<size_t>(index.row() - 1)];
            if (previous < 0 || previous >= m_log.GetCount())
                return QString();
            return QStringLiteral("+%1").arg(m_log.GetEvent(previous).Time.msecsTo(event.Time));
        }
        default:
            return {};
        }
    }

    // Replaces every line at once.
    void Reset(std::vector<int> rows)
    {
        beginResetModel();
        m_rows = std::move(rows);
        // Both vectors must keep the same length, as flags() uses the row of one to index the
        // other. A reset also removes all disabled marks, so lines that came in during a pause
        // look normal after the filter is applied again.
        m_disabled.assign(m_rows.size(), false);
        endResetModel();
    }
    void Append(int entry, bool disabled)
    {
        // The new line always goes to the end, and both vectors grow between the begin and end
        // calls, as the view requires in order to keep its selection and scroll position.
        const int row = rowCount();
        beginInsertRows({}, row, row);
        m_rows.push_back(entry);
        m_disabled.push_back(disabled);
        endInsertRows();
    }
    void Repaint()
    {
        // The texts are made anew on each paint, so announcing a change of all cells is enough. An
        // empty list is skipped because it has no last line to name.
        if (rowCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }
    int EntryAt(int row) const { return row >= 0 && row < rowCount() ? m_rows[static_cast<size_t>(row)] : -1; }

private:
    // The style makes a new icon, decoding its picture, on every call: the
    // list asks once per painted line, so the two are kept.
    const QIcon &DirectionIcon(bool received) const
    {
        // Slot 0 holds the received arrow and slot 1 the sent one. The array is mutable because
        // data(), which fills it on first use, is const.
        QIcon &icon = m_directionIcons[received ? 0 : 1];
        if (icon.isNull())
            icon = QApplication::style()->standardIcon(received ? QStyle::SP_ArrowLeft : QStyle::SP_ArrowRight);
        return icon;
    }

    const TPacketLog &m_log;
    const QCheckBox *m_complete;
    const QCheckBox *m_binary;
    // Log indices of the shown packets, in ascending order: ApplyFilter walks the log forwards and
    // Append adds the newest entry.
    std::vector<int> m_rows;
    std::vector<bool> m_disabled;
    mutable QIcon m_directionIcons[2];
};

// The order of the steps matters. CreateControls looks up actions by name, so CreateActions comes
// first, and CreateChart adds its page to the tab widget made by CreateControls. The project is
// kept by reference and has to outlive the form. Now is a replaceable clock, read by the traffic
// timer.
TLoggingForm::TLoggingForm(TProject &project, QWidget *parent)
    : QWidget(parent), Now([] { return QDateTime::currentDateTime(); }), m_project(project)
{
    setObjectName(QStringLiteral("LoggingForm"));
    setWindowTitle(Tr(QT_TRANSLATE_NOOP("TLoggingForm", "Moniteur paquets")));
    CreateActions();
    CreateControls();
    CreateChart();

    // An empty filter is in place before the project link is registered, because the first logged
    // packet is already tested against m_filter.
    m_filter = BuildFilter(QString());

    m_projectLink = std::make_unique<TProjectLink>();
    m_projectLink->OnPacketLogged = [this](TBrindo *) { Guarded([this] { PacketLogged(); }); };
    m_projectLink->OnBusStatusChanged = [this](TBrindo *, bool, bool) { UpdateActions(); };
    // The project holds a plain pointer to the link, while this form owns it; the destructor takes
    // it out again before the link is deleted.
    m_project.AddProjectLink(m_projectLink.get());

    m_trafficTimer = new QTimer(this);
    m_trafficTimer->setObjectName(QStringLiteral("tmrTraffic"));
    m_trafficTimer->setInterval(TrafficInterval);
    connect(m_trafficTimer, &QTimer::timeout, this, [this] { Guarded([this] { TrafficTimerTick(); }); });
    m_trafficTimer->start();

    m_listPaintTimer = new QTimer(this);
    // A single shot: the timer runs only after a packet has started it in PacketLogged, so a quiet
    // bus causes no wake-ups.
    m_listPaintTimer->setSingleShot(true);
    m_listPaintTimer->setInterval(ListPaintInterval);
    connect(m_listPaintTimer, &QTimer::timeout, this, &TLoggingForm::ShowHeldLines);

    if (ApplicationSettings)
        chkShowCompleteDataPacket->setChecked(ApplicationSettings->GetShowCompleteDataPacket());
    UpdateStatistics();
    UpdateActions();
}

TLoggingForm::~TLoggingForm()
{
    // Closing the window moves the focus out of the filter box, after this
    // form's members are gone: the filter is not applied then.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    m_project.RemoveProjectLink(m_projectLink.get());
}

QAction *TLoggingForm::Action(const QString &name) const
{
    // Finds the action among the children of the form. An unknown name gives null, and the callers
    // use the result without a check, so each name they pass must stand in ActionRows.
    return findChild<QAction *>(name);
}

void TLoggingForm::CreateActions()
{
    for (const TActionRow &row : ActionRows) {
        auto *action = new QAction(Tr(row.Caption), this);
        action->setObjectName(QLatin1String(row.Name));
        // The member pointer is copied because the handler runs long after the loop variable has
        // gone.
        const auto execute = row.Execute;
        connect(action, &QAction::triggered, this, [this, execute] { Guarded([this, execute] { (this->*execute)(); }); });
    }
    // The style's pictures, looked up when first shown: the monitor is made
    // at start-up, hidden.
    const auto styleIcon = [](QStyle::StandardPixmap picture) {
        return LazyStandardIcon(QApplication::style(), picture);
    };
    Action(QStringLiteral("actLoadLog"))->setIcon(styleIcon(QStyle::SP_DialogOpenButton));
    Action(QStringLiteral("actClearLog"))->setIcon(styleIcon(QStyle::SP_TrashIcon));
    Action(QStringLiteral("actResendPacket"))->setIcon(styleIcon(QStyle::SP_BrowserReload));
    Action(QStringLiteral("actUsePacket"))->setIcon(styleIcon(QStyle::SP_FileDialogDetailedView));
    Action(QStringLiteral("actNewPacket"))->setIcon(styleIcon(QStyle::SP_FileIcon));
    Action(QStringLiteral("actSaveLog"))->setIcon(styleIcon(QStyle::SP_DialogSaveButton));
    Action(QStringLiteral("actOpenLogFolder"))->setIcon(styleIcon(QStyle::SP_DirOpenIcon));
    Action(QStringLiteral("actPauseLog"))->setIcon(styleIcon(QStyle::SP_MediaPause));
    Action(QStringLiteral("actResumeLog"))->setIcon(styleIcon(QStyle::SP_MediaPlay));
    Action(QStringLiteral("actClearFilter"))->setIcon(styleIcon(QStyle::SP_LineEditClearButton));
    Action(QStringLiteral("actHelpFilter"))->setIcon(styleIcon(QStyle::SP_DialogHelpButton));
}

void TLoggingForm::CreateControls()
{
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("tbLogging"));
    // Captions under the pictures: the nine commands fit the bar of the
    // floating window (750 wide) with none behind the overflow arrow.
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    for (const char *name : {"actLoadLog", "actClearLog", "actResendPacket", "actUsePacket", "actNewPacket",
                             "actSaveLog", "actOpenLogFolder", "actPauseLog", "actResumeLog"})
        m_toolBar->addAction(Action(QLatin1String(name)));
    txtFilter = new QComboBox(this);
    txtFilter->setObjectName(QStringLiteral("txtFilter"));
    // Must come before the uses of completer() and lineEdit() below: a combo box has neither until
    // it is editable.
    txtFilter->setEditable(true);
    // Enter does not add an item by itself. Filters get into the history through AddToHistory,
    // which is called only for text that parsed.
    txtFilter->setInsertPolicy(QComboBox::NoInsert);
    // The history proposes in a list under the box and never completes the
    // typed text in place: Enter applies exactly what was typed. Equal items
    // are kept out of the history by AddToHistory; with duplicates "allowed"
    // the box does not swap the typed text for an item that differs in case.
    txtFilter->setDuplicatesEnabled(true);
    txtFilter->completer()->setCompletionMode(QCompleter::PopupCompletion);
    txtFilter->completer()->setCaseSensitivity(Qt::CaseSensitive);
    txtFilter->setMinimumWidth(280);
    txtFilter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    txtFilter->lineEdit()->setPlaceholderText(QStringLiteral("packet.addr == $01"));
    // The filter row under the tool bar: the box, clear and help.
    auto *filterRow = new QHBoxLayout;
    filterRow->setContentsMargins(4, 0, 4, 0);
    filterRow->addWidget(new QLabel(Tr(QT_TRANSLATE_NOOP("TLoggingForm", "Filtre:")), this));
    filterRow->addWidget(txtFilter, 1);
    for (const char *name : {"actClearFilter", "actHelpFilter"}) {
        auto *button = new QToolButton(this);
        // The button takes text, icon and enabled state from the action and follows later changes
        // to them.
        button->setDefaultAction(Action(QLatin1String(name)));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        filterRow->addWidget(button);
    }

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pcLogging"));
    auto *journal = new QWidget;
    m_pages->addTab(journal, Tr(QT_TRANSLATE_NOOP("TLoggingForm", "Journal")));

    chkShowCompleteDataPacket = new QCheckBox(Tr(QT_TRANSLATE_NOOP("TLoggingForm", "Montrer paquets entier")), journal);
    chkShowCompleteDataPacket->setObjectName(QStringLiteral("chkShowCompleteDataPacket"));
    chkShowPacketAsBinary = new QCheckBox(Tr(QT_TRANSLATE_NOOP("TLoggingForm", "Afficher les données en binaire")), journal);
    chkShowPacketAsBinary->setObjectName(QStringLiteral("chkShowPacketAsBinary"));

    VTL = new QTreeView(journal);
    VTL->setObjectName(QStringLiteral("VTL"));
    // Both check boxes are created above this line because the model keeps their addresses.
    m_model = new TPacketLogListModel(m_project.PacketLog(), chkShowCompleteDataPacket, chkShowPacketAsBinary, this);
    VTL->setModel(m_model);
    VTL->setRootIsDecorated(false);
    // The view measures one line and uses its height for all, which keeps layout and scrolling
    // quick when the log has many thousands of entries.
    VTL->setUniformRowHeights(true);
    VTL->setSelectionMode(QAbstractItemView::SingleSelection);
    VTL->setSelectionBehavior(QAbstractItemView::SelectRows);
    VTL->setAlternatingRowColors(true);
    // A style sheet that draws the lines between the cells draws the cells
    // itself, selection included: without colours of its own for it, a
    // selected line would take the selection's text colour (white) on the
    // plain background. It gets the selection colours the other lists show.
    VTL->setStyleSheet(QStringLiteral(
        "QTreeView::item { border-right: 1px solid palette(midlight); border-bottom: 1px solid palette(midlight); }"
        "QTreeView::item:selected { background: palette(highlight); color: palette(highlighted-text); }"));
    VTL->setContextMenuPolicy(Qt::CustomContextMenu);
    // One width per column of the model, in the same order; the nine here and in the loop must
    // follow columnCount.
    const int widths[] = {80, 85, 95, 55, 150, 224, 70, 100, 80};
    for (int c = 0; c < 9; ++c)
        VTL->header()->resizeSection(c, widths[c]);

    // The menu shares its actions with the tool bar, so enabling, hiding or triggering one acts in
    // both places.
    m_popup = new QMenu(this);
    m_popup->addAction(Action(QStringLiteral("actPauseLog")));
    m_popup->addAction(Action(QStringLiteral("actResumeLog")));
    m_popup->addSeparator();
    m_popup->addAction(Action(QStringLiteral("actUsePacket")));
    m_popup->addAction(Action(QStringLiteral("actResendPacket")));
    m_popup->addSeparator();
    m_popup->addAction(Action(QStringLiteral("actClearLog")));
    connect(VTL, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // Right-click selects the line under the pointer.
        const QModelIndex index = VTL->indexAt(at);
        // A right-click below the last line leaves the selection as it is.
        if (index.isValid())
            VTL->setCurrentIndex(index);
        // Brings the shared actions up to date before the menu shows them.
        UpdateActions();
        m_popup->popup(VTL->viewport()->mapToGlobal(at));
    });
    // Connected after setModel, which gives the view a new selection model; a connection made
    // earlier would listen to the old one.
    connect(VTL->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateActions(); });

    // Statistics: frames and bytes per direction, the frames shown under the counts.
    auto *statistics = new QWidget(journal);
    auto *grid = new QHBoxLayout(statistics);
    grid->setContentsMargins(0, 0, 0, 0);
    const char *captions[] = {QT_TRANSLATE_NOOP("TLoggingForm", "Paquets reçus:"), QT_TRANSLATE_NOOP("TLoggingForm", "Paquets envoyés:"),
                              QT_TRANSLATE_NOOP("TLoggingForm", "Octets reçus:"), QT_TRANSLATE_NOOP("TLoggingForm", "Octets envoyés:")};
    const char *names[] = {"lblReceivedPackets", "lblSentPackets", "lblReceivedBytes", "lblSentBytes", "lblShownReceived", "lblShownSent"};
    // Slots 0 to 3 hold the totals in the order of the captions, and slots 4 and 5 the shown
    // counts for received and sent. UpdateStatistics writes to them by these numbers.
    for (int i = 0; i < 6; ++i) {
        m_statistics[i] = new QLabel(statistics);
        m_statistics[i]->setObjectName(QLatin1String(names[i]));
    }
    for (int i = 0; i < 4; ++i) {
        auto *column = new QVBoxLayout;
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(Tr(captions[i]), statistics));
        row->addWidget(m_statistics[i]);
        row->addStretch();
        column->addLayout(row);
        // Only the two packet columns have a second line: column 0 gets slot 4 and column 1 gets
        // slot 5. The byte columns are filled up with a stretch so that their totals stay level
        // with the others.
        if (i < 2)
            column->addWidget(m_statistics[4 + i]);
        else
            column->addStretch();
        grid->addLayout(column);
    }
    lblPaused = new QLabel(Tr(QT_TRANSLATE_NOOP("TLoggingForm", "SUSPENDU")), statistics);
    lblPaused->setObjectName(QStringLiteral("pnlPaused"));
    lblPaused->setStyleSheet(QStringLiteral("QLabel { background: #c0392b; color: white; font-weight: bold; padding: 2px 10px; }"));
    lblPaused->setVisible(false);
    grid->addStretch();
    grid->addWidget(lblPaused);

    auto *options = new QHBoxLayout;
    options->addWidget(chkShowCompleteDataPacket);
    options->addWidget(chkShowPacketAsBinary);
    options->addStretch();
    auto *journalLayout = new QVBoxLayout(journal);
    journalLayout->setContentsMargins(2, 2, 2, 2);
    journalLayout->addLayout(options);
    journalLayout->addWidget(VTL, 1);
    journalLayout->addWidget(statistics);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_toolBar);
    layout->addLayout(filterRow);
    layout->addWidget(m_pages, 1);

    connect(chkShowCompleteDataPacket, &QCheckBox::toggled, this, [this](bool checked) {
        // A failure to store the setting is reported on its own, so the list is still redrawn in
        // the chosen form.
        if (ApplicationSettings)
            Guarded([checked] { ApplicationSettings->SetShowCompleteDataPacket(checked); });
        RefreshLog();
    });
    connect(chkShowPacketAsBinary, &QCheckBox::toggled, this, [this] { RefreshLog(); });

    // The filter applies when the focus leaves its box; Enter moves the
    // focus to the list.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        // The signal comes for every focus move in the application, and inside the box the focus
        // sits on its line edit, so children count as the box. A null widget, when the focus
        // leaves the application, counts as outside and applies the filter.
        const auto inBox = [this](QWidget *w) { return w && (w == txtFilter || txtFilter->isAncestorOf(w)); };
        if (inBox(old) && !inBox(now))
            Guarded([this] { txtFilterExit(); });
    });
    connect(txtFilter->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        // This normally applies the filter through the focus handler above. The check that follows
        // calls txtFilterExit directly only if the list did not get the focus, so that the filter
        // is not applied twice.
        VTL->setFocus(Qt::OtherFocusReason);
        // Without an active window no focus moves and nothing left the box.
        if (!VTL->hasFocus())
            Guarded([this] { txtFilterExit(); });
    });
}

void TLoggingForm::CreateChart()
{
    auto *page = new QWidget;
    m_pages->addTab(page, Tr(QT_TRANSLATE_NOOP("TLoggingForm", "Trafic")));
    chartTraffic = new QChart;
    chartTraffic->setObjectName(QStringLiteral("chartTraffic"));
    m_timeAxis = new QDateTimeAxis;
    m_timeAxis->setTitleText(Tr(QT_TRANSLATE_NOOP("TLoggingForm", "Heure")));
    // The long time format, without the time zone.
    QString format = QLocale().timeFormat(QLocale::LongFormat);
    // Removes a trailing run of t, the zone mark in Qt's formats, with the blanks around it:
    // "HH:mm:ss t" becomes "HH:mm:ss".
    format.remove(QRegularExpression(QStringLiteral("\\s*t+\\s*$")));
    m_timeAxis->setFormat(format);
    m_timeAxis->setTickCount(6);
    m_bytesAxis = new QValueAxis;
    m_bytesAxis->setTitleText(QStringLiteral("bytes/sec"));
    // The bytes axis stays at this range; UpdateChartRange moves only the time axis.
    m_bytesAxis->setRange(0, ChartMaximum);
    m_bytesAxis->setLabelFormat(QStringLiteral("%d"));
    chartTraffic->addAxis(m_timeAxis, Qt::AlignBottom);
    chartTraffic->addAxis(m_bytesAxis, Qt::AlignLeft);
    const char *titles[] = {QT_TRANSLATE_NOOP("TLoggingForm", "Nombre total d'octets"), QT_TRANSLATE_NOOP("TLoggingForm", "Octets reçus"),
                            QT_TRANSLATE_NOOP("TLoggingForm", "Octets envoyés"), QT_TRANSLATE_NOOP("TLoggingForm", "Limite")};
    const QColor colours[] = {QColor(0x1f, 0x4e, 0x9c), QColor(0x2e, 0x8b, 0x57), QColor(0xe6, 0x7e, 0x22), QColor(0xc0, 0x39, 0x2b)};
    // The rest of the form addresses the series by number: 0 is the total, 1 received, 2 sent and
    // 3 the limit line. A series has to be added to the chart before an axis can be attached to
    // it, and the chart then owns it.
    for (int i = 0; i < 4; ++i) {
        m_series[i] = new QLineSeries;
        m_series[i]->setName(Tr(titles[i]));
        m_series[i]->setColor(colours[i]);
        chartTraffic->addSeries(m_series[i]);
        m_series[i]->attachAxis(m_timeAxis);
        m_series[i]->attachAxis(m_bytesAxis);
    }
    chartTraffic->legend()->setAlignment(Qt::AlignBottom);
    m_chartView = new QChartView(chartTraffic, page);
    m_chartView->setObjectName(QStringLiteral("chartView"));
    m_chartView->setRubberBand(QChartView::RectangleRubberBand);
    m_chartView->setRenderHint(QPainter::Antialiasing);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_chartView);
    const QDateTime now = QDateTime::currentDateTime();
    // Gives the time axis a sensible minute to show until the first timer tick sets the range from
    // real points.
    m_timeAxis->setRange(now.addSecs(-60), now);
}

// Docking

void TLoggingForm::SetDockSheet(QWidget *sheet)
{
    m_dockSheet = sheet;
}

void TLoggingForm::Dock()
{
    // The flag changes even when there is no sheet to dock into. In that case the window stays as
    // it is, and a later close request is ignored.
    m_floating = false;
    if (!m_dockSheet)
        return;
    setUpdatesEnabled(false);
    // Changing the parent hides a widget, hence the show() at the end. Updates are held meanwhile
    // so that no half-moved state is painted.
    setParent(m_dockSheet, Qt::Widget);
    if (QLayout *layout = m_dockSheet->layout())
        layout->addWidget(this);
    setUpdatesEnabled(true);
    show();
}

void TLoggingForm::Undock()
{
    // Makes the form a window of its own. It has no parent while it floats, so it is not deleted
    // along with the dock sheet. closeEvent relies on the flag to know that closing means docking.
    m_floating = true;
    setUpdatesEnabled(false);
    setParent(nullptr, Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setUpdatesEnabled(true);
    resize(750, 600);
    move(375, 300);
    show();
}

void TLoggingForm::closeEvent(QCloseEvent *event)
{
    // The floating window is never closed: it docks back.
    event->ignore();
    if (!m_floating)
        return;
    Dock();
    // The callback runs only when the user closed the floating window, after the form is back in
    // its sheet; a direct call of Dock() does not trigger it.
    if (m_dockedBack)
        m_dockedBack();
}

// Filtering

void TLoggingForm::SetFilterLook(TFilterLook look)
{
    m_look = look;
    static const char *const sheets[] = {
        "",
        "QComboBox { background: #dcf5d3; } QComboBox QLineEdit { background: #dcf5d3; }",
        "QComboBox { background: #f9d3d0; } QComboBox QLineEdit { background: #f9d3d0; }",
    };
    // The enum value is the index into the table, so the order of the sheets has to follow the
    // order of TFilterLook.
    txtFilter->setStyleSheet(QLatin1String(sheets[look]));
    txtFilter->setProperty("look", static_cast<int>(look));
}

void TLoggingForm::AddToHistory(const QString &text)
{
    // Changing the items also changes the current index and the text, and none of that should
    // reach listeners as if the user had done it.
    const QSignalBlocker block(txtFilter);
    // Runs backwards because removing an item moves the later ones up. Applying A to the history
    // B, A removes the old A and inserts it in front, giving A, B. The comparison is
    // case-sensitive.
    for (int i = txtFilter->count() - 1; i >= 0; --i)
        if (txtFilter->itemText(i) == text)
            txtFilter->removeItem(i);
    txtFilter->insertItem(0, text);
    txtFilter->setCurrentIndex(0);
    // Set last, since the removals and the insertion above can alter the text in the box.
    txtFilter->setEditText(text);
}

void TLoggingForm::txtFilterExit()
{
    // Applies the text of the box to list, counts and chart. An empty text keeps the normal look
    // and stays out of the history. A text that does not parse is marked as an error, yet its
    // filter still replaces the previous one.
    const QString text = txtFilter->currentText();
    SetFilterLook(flNormal);
    m_filter = BuildFilter(text);
    if (!text.isEmpty()) {
        if (m_filter->ParseOk()) {
            SetFilterLook(flAccepted);
            AddToHistory(text);
        } else {
            SetFilterLook(flError);
        }
    }
    ApplyFilter();
    // Follows ApplyFilter, which recounts the shown packets that are written here.
    UpdateStatistics();
    RebuildTrafficChart();
    // Resetting the model drops the selection without a selectionChanged signal, so the actions
    // have to be updated by hand.
    UpdateActions();
}

bool TLoggingForm::Accepts(int index)
{
    // Tests a single entry and passes no type map. Walks over the whole log build that map once
    // and pass it instead. The index must be a valid entry of the log.
    TFilterContext context{&m_project.PacketLog().GetEvent(index), &m_project.Modules(), nullptr};
    return m_filter->Evaluate(context);
}

void TLoggingForm::CountShown(int index)
{
    if (m_project.PacketLog().GetEvent(index).Direction == TPacketLogEvent::Received)
        ++m_shownReceived;
    else
        ++m_shownSent;
}

void TLoggingForm::ApplyFilter()
{
    const TPacketLog &log = m_project.PacketLog();
    m_shownReceived = 0;
    m_shownSent = 0;
    std::vector<int> rows;
    rows.reserve(static_cast<size_t>(log.GetCount()));
    // The modules are read once for the whole walk.
    const TModuleTypeMap types = BuildModuleTypeMap(m_project.Modules());
    // A filter without a root accepts all packets, so the evaluation is skipped for each of them.
    const bool everything = !m_filter->HasRoot();
    for (int i = 0; i < log.GetCount(); ++i) {
        const TPacketLogEvent &event = log.GetEvent(i);
        if (!everything) {
            TFilterContext context{&event, &m_project.Modules(), &types};
            if (!m_filter->Evaluate(context))
                continue;
        }
        rows.push_back(i);
        if (event.Direction == TPacketLogEvent::Received)
            ++m_shownReceived;
        else
            ++m_shownSent;
    }
    m_model->Reset(std::move(rows));
}

void TLoggingForm::PacketLogged()
{
    const TPacketLog &log = m_project.PacketLog();
    // Looks at the newest entry only, so the project link has to call this once for each logged
    // packet.
    const int index = log.GetCount() - 1;
    if (index >= 0 && Accepts(index)) {
        // The first packet of a burst stops the painting and starts the timer; those that follow
        // are just added. Packets at 0, 10 and 30 ms are thus painted together at about 40 ms.
        // This comes before Append so that the new line is not painted at once. A hidden list
        // needs no such hold.
        if (VTL->isVisible() && !m_listPaintTimer->isActive()) {
            VTL->setUpdatesEnabled(false);
            m_listPaintTimer->start();
        }
        // A pause does not keep packets out of the list; they are added as disabled lines.
        m_model->Append(index, m_paused);
        CountShown(index);
        // While the timer runs, ShowHeldLines does the scrolling. During a pause the list stays
        // where the user left it.
        if (!m_listPaintTimer->isActive() && !m_paused)
            VTL->scrollToBottom();
    }
    // Also needed for a packet that the filter rejected, since the totals cover the whole log.
    UpdateStatistics();
    UpdateActions();
}

void TLoggingForm::ShowHeldLines()
{
    // Must run after each hold begun in PacketLogged, or the list would stay frozen. It lifts the
    // hold even if a pause began in the meantime, and then only the scrolling is left out.
    VTL->setUpdatesEnabled(true);
    if (!m_paused)
        VTL->scrollToBottom();
}

void TLoggingForm::RefreshLog()
{
    m_model->Repaint();
    VTL->viewport()->update();
    // The main window calls this on a change of the address notation; the
    // creator, open or not, writes its numbers again in the new one.
    if (m_packetCreator)
        m_packetCreator->ApplyNotation();
}

void TLoggingForm::UpdateStatistics()
{
    const TPacketLog &log = m_project.PacketLog();
    // The first four numbers come from the whole log, whatever the filter; the two below count the
    // lines that passed it.
    m_statistics[0]->setText(QString::number(log.ReceivedCount()));
    m_statistics[1]->setText(QString::number(log.SentCount()));
    m_statistics[2]->setText(QString::number(log.ReceivedBytes()));
    m_statistics[3]->setText(QString::number(log.SentBytes()));
    const QString shown = Tr(QT_TRANSLATE_NOOP("TLoggingForm", "montré"));
    m_statistics[4]->setText(QStringLiteral("(%1 %2)").arg(m_shownReceived).arg(shown));
    m_statistics[5]->setText(QStringLiteral("(%1 %2)").arg(m_shownSent).arg(shown));
}

void TLoggingForm::UpdateActions()
{
    // Called from the timer, the bus status, the selection and the actions, so it derives
    // everything from the current state and can be repeated freely.
    const bool selected = VTL->selectionModel() && VTL->selectionModel()->hasSelection();
    // Clearing depends on the lines in the list, whereas saving further down depends on the log
    // itself, because the filter does not limit what is saved.
    Action(QStringLiteral("actClearLog"))->setEnabled(m_model->rowCount() > 0);
    Action(QStringLiteral("actResendPacket"))->setEnabled(selected);
    Action(QStringLiteral("actUsePacket"))->setEnabled(selected);
    Action(QStringLiteral("actNewPacket"))->setEnabled(m_project.GetOnline());
    Action(QStringLiteral("actSaveLog"))->setEnabled(m_project.PacketLog().GetCount() > 0);
    Action(QStringLiteral("actPauseLog"))->setVisible(!m_paused);
    Action(QStringLiteral("actResumeLog"))->setVisible(m_paused);
    lblPaused->setVisible(m_paused);
}

// Chart

void TLoggingForm::ClearChart()
{
    for (QLineSeries *series : m_series)
        series->clear();
}

void TLoggingForm::UpdateChartRange()
{
    qreal low = 0;
    qreal high = 0;
    bool any = false;
    // Series 1 and 2 get their points together with series 0 and add nothing to the range. The
    // limit line is asked separately as it may be empty, or hold points, when the total does not.
    // Only the first and last point of each are read.
    for (QLineSeries *series : {m_series[0], m_series[3]}) {
        if (series->count() == 0)
            continue;
        const qreal first = series->at(0).x();
        const qreal last = series->at(series->count() - 1).x();
        low = any ? std::min(low, first) : first;
        high = any ? std::max(high, last) : last;
        any = true;
    }
    if (!any)
        return;
    // A single point would give a range of zero width, so it is widened to one second.
    if (high <= low)
        high = low + 1000;
    m_timeAxis->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(low)),
                         QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(high)));
}

void TLoggingForm::RebuildTrafficChart()
{
    const TPacketLog &log = m_project.PacketLog();
    QList<QPointF> points[3];
    qint64 sums[3] = {0, 0, 0};
    qint64 previousSecond = 0;
    QDateTime previousTime;
    const TModuleTypeMap types = BuildModuleTypeMap(m_project.Modules());
    for (int i = 0; i < log.GetCount(); ++i) {
        const TPacketLogEvent &event = log.GetEvent(i);
        const qint64 second = SecondKey(event.Time);
        // A second is plotted when the next one begins: the log's last
        // second waits for the timer.
        if (i > 0 && second != previousSecond) {
            const qreal x = SecondX(previousTime);
            for (int s = 0; s < 3; ++s) {
                points[s].append(QPointF(x, static_cast<qreal>(sums[s])));
                sums[s] = 0;
            }
        }
        previousSecond = second;
        previousTime = event.Time;
        TFilterContext context{&event, &m_project.Modules(), &types};
        // A rejected packet adds no bytes, but its second still gets a point, with the value 0 if
        // nothing else in it passed.
        if (m_filter->Evaluate(context)) {
            const int length = event.Packet.GetFrameLength();
            // The total counts each accepted packet, and one of the other two counts it by
            // direction, so series 0 is the sum of series 1 and 2 at each x.
            sums[0] += length;
            sums[event.Direction == TPacketLogEvent::Received ? 1 : 2] += length;
        }
    }
    for (int s = 0; s < 3; ++s)
        m_series[s]->replace(points[s]);
    m_series[3]->clear();
    // The next tick reads on from the last entry. An empty log gives 0 and not -1.
    m_chartPosition = std::max(0, log.GetCount() - 1);
    UpdateChartRange();
}

void TLoggingForm::TrafficTimerTick()
{
    UpdateActions();
    // The chart stands still during a pause, and so does m_chartPosition. The packets logged
    // meanwhile are read on the first tick after resuming and plotted at their own seconds.
    if (m_paused)
        return;
    const qreal now = SecondX(Now());
    // A point of 0 for the current second lets the curves fall to the base line when no packets
    // arrive. The three series always get their points together, so one position is valid in all
    // of them.
    for (int s = 0; s < 3; ++s)
        m_series[s]->append(now, 0);
    m_series[3]->append(now, ChartLimit);

    const TPacketLog &log = m_project.PacketLog();
    for (; m_chartPosition < log.GetCount(); ++m_chartPosition) {
        const TPacketLogEvent &event = log.GetEvent(m_chartPosition);
        const qreal x = SecondX(event.Time);
        int at = -1;
        const int count = m_series[0]->count();
        // Only the last three points are searched, which keeps the cost per packet constant. On a
        // tick at 10:00:05.300 a packet from 10:00:04.900 finds the point of the tick before, and
        // one from 10:00:05.100 the point just added.
        for (int p = std::max(0, count - 3); p < count; ++p)
            if (m_series[0]->at(p).x() == x)
                at = p;
        // None of the recent points belongs to this second, so the packet opens a new one in all
        // three series.
        if (at < 0) {
            for (int s = 0; s < 3; ++s)
                m_series[s]->append(x, 0);
            at = m_series[0]->count() - 1;
        }
        if (Accepts(m_chartPosition)) {
            const int length = event.Packet.GetFrameLength();
            // A received frame of 8 bytes raises the point in series 0 and in series 1 by 8; a
            // sent one raises series 0 and 2.
            for (int s : {0, event.Direction == TPacketLogEvent::Received ? 1 : 2}) {
                const QPointF point = m_series[s]->at(at);
                m_series[s]->replace(at, QPointF(point.x(), point.y() + length));
            }
        }
    }
    UpdateChartRange();
}

// Actions

void TLoggingForm::actLoadLogExecute()
{
    TFileDialogRequest request;
    request.Kind = TFileDialogKind::Open;
    request.Title = QStringLiteral("Load packet log");
    request.Filter = QLatin1String(LogFileFilter);
    request.DefaultSuffix = QStringLiteral("log");
    request.FileMustExist = true;
    const QString fileName = UiServices().ChooseFile(request);
    // An empty name means that no file was chosen, and nothing has changed up to here.
    if (fileName.isEmpty())
        return;
    // A file that does not read leaves the log as it was (the reader's rule).
    TPacketLogTextReader(m_project.PacketLog()).LoadFromFile(fileName);
    if (OnLogReplaced)
        OnLogReplaced();
    // A loaded log is shown as a paused one, so the list does not scroll away and the chart does
    // not run on until the user resumes.
    m_paused = true;
    // The old lines index the previous log, so the list is rebuilt at once, followed by the chart
    // and the counts.
    ApplyFilter();
    RebuildTrafficChart();
    UpdateStatistics();
    UpdateActions();
}

void TLoggingForm::actClearLogExecute()
{
    if (AskConfirmation(Tr(QT_TRANSLATE_NOOP("TLoggingForm", "Etes-vous sûr de vouloir effacer le journal?"))) != mrYes)
        return;
    m_project.StartPacketLog();
    m_project.PacketLog().Clear();
    if (OnLogReplaced)
        OnLogReplaced();
    // The entries behind the old lines are gone, so the list is emptied before anything else is
    // refreshed.
    m_model->Reset({});
    m_shownReceived = 0;
    m_shownSent = 0;
    UpdateStatistics();
    ClearChart();
    // Without this the timer would skip new packets until the log had grown past the old position.
    m_chartPosition = 0;
    ApplyFilter();
    // Takes back a zoom that the user drew with the rubber band.
    chartTraffic->zoomReset();
    UpdateActions();
}

void TLoggingForm::actResendPacketExecute()
{
    // The list gives a row and EntryAt the log index behind it; the range check then covers a list
    // with no current line, for which the index is -1.
    const int entry = m_model->EntryAt(VTL->currentIndex().row());
    if (entry < 0 || entry >= m_project.PacketLog().GetCount())
        return;
    // Sends the packet as it was logged, without asking, on the bus of the project.
    m_project.BusWrapper().Send(m_project.PacketLog().GetEvent(entry).Packet);
}

void TLoggingForm::actUsePacketExecute()
{
    const int entry = m_model->EntryAt(VTL->currentIndex().row());
    if (entry < 0 || entry >= m_project.PacketLog().GetCount())
        return;
    TPacketCreatorForm *creator = PacketCreator();
    // The creator is shared, so this replaces what an already open one was showing.
    creator->SetPacket(m_project.PacketLog().GetEvent(entry).Packet);
    creator->show();
    creator->raise();
}

void TLoggingForm::actNewPacketExecute()
{
    TPacketCreatorForm *creator = PacketCreator();
    creator->show();
    creator->raise();
}

void TLoggingForm::actSaveLogExecute()
{
    TFileDialogRequest request;
    request.Kind = TFileDialogKind::Save;
    request.Title = QStringLiteral("Save packet log");
    request.Filter = QLatin1String(LogFileFilter);
    request.DefaultSuffix = QStringLiteral("log");
    request.FileName = QStringLiteral("tarnwell_") + QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy"));
    request.ConfirmOverwrite = true;
    const QString fileName = UiServices().ChooseFile(request);
    if (fileName.isEmpty())
        return;
    // Writes from the project's log and not from the list, so packets hidden by the filter are
    // passed to the writer too.
    TPacketLogTextWriter(m_project.PacketLog()).SaveToFile(fileName);
}

void TLoggingForm::actOpenLogFolderExecute()
{
    // Only the packet-log folder, as a local folder, ever goes out from here.
    const QString folder = PacketLogsFolder();
    // Creates the folder with its parents if it is missing; an existing one is left alone.
    QDir().mkpath(folder);
    const QUrl url = QUrl::fromLocalFile(QDir(folder).absolutePath());
    // The address is turned back into a path and compared with the folder, and nothing is opened
    // unless both agree.
    if (url.isLocalFile() && QDir(url.toLocalFile()) == QDir(folder))
        UiServices().OpenUrl(url);
}

void TLoggingForm::actPauseLogExecute()
{
    m_paused = true;
    UpdateActions();
}

void TLoggingForm::actResumeLogExecute()
{
    // The next timer tick moves the chart on again. Lines added during the pause stay disabled
    // until the filter is next applied.
    m_paused = false;
    UpdateActions();
}

void TLoggingForm::actClearFilterExecute()
{
    txtFilter->setEditText(QString());
    // Called directly because changing the text from code does not move the focus, which is what
    // normally applies the filter.
    txtFilterExit();
}

void TLoggingForm::actHelpFilterExecute()
{
    TLogFilterDialog *help = FilterHelp();
    help->show();
    help->raise();
}

TPacketCreatorForm *TLoggingForm::PacketCreator()
{
    // Made on first use and then kept as a child of the form, so a closed creator can be shown
    // again and RefreshLog can reach it.
    if (!m_packetCreator)
        m_packetCreator = new TPacketCreatorForm(m_project.BusWrapper(), this);
    return m_packetCreator;
}

TLogFilterDialog *TLoggingForm::FilterHelp()
{
    // One help window is made when first asked for and shown again after that.
    if (!m_filterHelp)
        m_filterHelp = new TLogFilterDialog(this);
    return m_filterHelp;
}

// Start-up

void InstallPacketMonitor()
{
    // Registers how to make the monitor without making it yet. The main window is looked up when
    // the factory runs, so this can be installed before that window exists.
    SetLoggingFormFactory([]() -> QWidget * {
        if (!MainForm)
            throw std::logic_error("The main window must be created before the packet monitor");
        // Made without a parent; the caller of the factory receives the form and has to place it.
        auto *form = new TLoggingForm(MainForm->Project());
        form->OnLogReplaced = [] {
            // Checked again on each call, because the main window or its chart may be absent when
            // a log is replaced.
            if (MainForm && MainForm->TrafficChart())
                MainForm->TrafficChart()->ResetLog(MainForm->Project().PacketLog());
        };
        return form;
    });
}
