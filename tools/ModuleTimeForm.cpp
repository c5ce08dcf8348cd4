/*
 * Runs a request-and-answer cycle against one module's clock. RequestTime shows the waiting panel,
 * starts both timers and sends the request; then either the module link reports a time and
 * TimeChanged fills the connected panel, or the time-out timer ends the wait in TimedOut. The
 * constructor builds the panels hidden and picks the first one to show from the bus state and the
 * master-clock setting. The form hangs on the module through a link, a free listener and, where
 * there is an engine, a project link. ModuleGone and the destructor both detach these, and a null
 * m_module means it has already been done.
 */
#include "tools/ModuleTimeForm.h"

#include "app/dialogs/DialogParts.h"
#include "app/services/AppServices.h"
#include "app/services/Settings.h"
#include "bus/Diagnostics.h"
#include "bus/Exception.h"
#include "core/Brindo.h"
#include "core/Module.h"
#include "core/ModuleInfo.h"
#include "core/ModuleInterfaces.h"
#include "core/ModuleSenders.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The context must equal the one in the QT_TRANSLATE_NOOP marks; with another context the lookup
// would find nothing and return the source text.
QString Tr(const char *text)
{
    return QCoreApplication::translate("TModuleTimeForm", text);
}

// The one shared set of timings, built with its defaults on first use. It is returned by reference
// so that SetTimings can exchange it in place.
TModuleTimeForm::TTimings &Timings()
{
    static TModuleTimeForm::TTimings timings;
    return timings;
}

// Monday first, as the clock's weekday byte counts.
const char *const DayNames[] = {
    QT_TRANSLATE_NOOP("TModuleTimeForm", "lundi"),    QT_TRANSLATE_NOOP("TModuleTimeForm", "mardi"),
    QT_TRANSLATE_NOOP("TModuleTimeForm", "mercredi"), QT_TRANSLATE_NOOP("TModuleTimeForm", "jeudi"),
    QT_TRANSLATE_NOOP("TModuleTimeForm", "vendredi"), QT_TRANSLATE_NOOP("TModuleTimeForm", "samedi"),
    QT_TRANSLATE_NOOP("TModuleTimeForm", "dimanche"),
};

// Both ends are the same direction, since 270 - (-90) is a full turn of 360 degrees, so the jump
// back to the start does not show.
constexpr int SpinnerStart = 270;
constexpr int SpinnerEnd = -90;

// Builds a column from the widgets and becomes their parent, so callers may pass them in without
// one. The stretch at the end keeps the contents at the top. The explicit hide makes the panel
// stay away when the dialog itself is shown, until show is called on it.
QWidget *NewPanel(QWidget *parent, const char *name, std::initializer_list<QWidget *> widgets)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(QLatin1String(name));
    auto *layout = new QVBoxLayout(panel);
    for (QWidget *widget : widgets) {
        widget->setParent(panel);
        layout->addWidget(widget);
    }
    layout->addStretch();
    panel->hide();
    return panel;
}

// The label has no parent yet; the panel or row that takes it must become its owner.
QLabel *NewText(const QString &text)
{
    auto *label = new QLabel(text);
    // A text with line breaks of its own keeps them; the others wrap.
    label->setWordWrap(!text.contains(QLatin1Char('\n')));
    return label;
}

} // namespace

// The turning arc of the gathering panel.
class TSpinner : public QWidget
{
public:
    explicit TSpinner(QWidget *parent) : QWidget(parent) { setFixedSize(40, 40); }

    int Angle = SpinnerStart;

    void Step()
    {
        // One degree per tick: 270, 269 and so on to -90, then 270 again. The angle is not reset
        // between requests, so the arc goes on from where it stopped.
        Angle = Angle <= SpinnerEnd ? SpinnerStart : Angle - 1;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 4));
        // QPainter counts arcs in sixteenths of a degree, counter-clockwise, so the span is 270 *
        // 16 = 4320, three quarters of a circle, and a falling Angle turns it clockwise. The inset
        // of 4 leaves room for the pen of width 4.
        painter.drawArc(rect().adjusted(4, 4, -4, -4), Angle * 16, 270 * 16);
    }
};

TModuleTimeForm::TTimings TModuleTimeForm::SetTimings(TTimings timings)
{
    // Windows already open keep their intervals, because the constructor copies the values into
    // its timers. The returned set lets a caller put the former timings back.
    return std::exchange(Timings(), timings);
}

TModuleTimeForm::TModuleTimeForm(QWidget *owner, TModule &module)
    : QDialog(owner, CloseBoxOnlyFlags), m_module(&module), m_time(dynamic_cast<ITime *>(&module))
{
    // This must come before anything is attached to the module: the destructor does not run for a
    // constructor that throws, so a link registered earlier would stay behind.
    if (!m_time)
        throw Exception(QStringLiteral("Module does not support time"));
    setObjectName(QStringLiteral("ModuleTimeForm"));
    setWindowTitle(Tr(QT_TRANSLATE_NOOP("TModuleTimeForm", "Temps sur le module")));
    setModal(false);
    // Closing deletes the form, so it has to be created with new and must not be used after it was
    // closed.
    setAttribute(Qt::WA_DeleteOnClose);

    // Top: the module.
    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("pnlTop"));
    top->setAutoFillBackground(true);
    top->setBackgroundRole(QPalette::Base);
    lblCaption = NewTitleLabel(module.GetFullCaption());
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    lblType = new QLabel(GetModuleInfo(module.GetTypeId()).GetDisplayName());
    lblType->setObjectName(QStringLiteral("lblType"));
    auto *topLayout = new QVBoxLayout(top);
    topLayout->addWidget(lblCaption);
    topLayout->addWidget(lblType);

    m_spinner = new TSpinner(nullptr);
    m_spinner->setObjectName(QStringLiteral("Spinner"));
    auto *gatheringRow = new QWidget;
    {
        auto *row = new QHBoxLayout(gatheringRow);
        row->setContentsMargins(0, 0, 0, 0);
        m_spinner->setParent(gatheringRow);
        row->addWidget(m_spinner);
        row->addWidget(NewText(Tr(QT_TRANSLATE_NOOP("TModuleTimeForm",
                                                    "Effectuant requête du temps du module, veuillez patienter. "
                                                    "\r\nCela peut prendre jusqu'à 60 secondes."))),
                       1);
    }
    pnlGathering = NewPanel(this, "pnlGathering", {gatheringRow});

    lblCurr = new QLabel;
    lblCurr->setObjectName(QStringLiteral("lblCurr"));
    QFont bold = lblCurr->font();
    bold.setBold(true);
    lblCurr->setFont(bold);
    lblDSTCaption = new QLabel(Tr(QT_TRANSLATE_NOOP("TModuleTimeForm", "Recalcul automatique de table d'heure d'été ")));
    lblDSTCaption->setObjectName(QStringLiteral("lblDSTCaption"));
    lblDST = new QLabel;
    lblDST->setObjectName(QStringLiteral("lblDST"));
    auto *dstRow = new QWidget;
    {
        auto *row = new QHBoxLayout(dstRow);
        row->setContentsMargins(0, 0, 0, 0);
        lblDSTCaption->setParent(dstRow);
        lblDST->setParent(dstRow);
        row->addWidget(lblDSTCaption);
        row->addWidget(lblDST, 1);
    }
    btnRefresh = new QPushButton(Tr(QT_TRANSLATE_NOOP("TModuleTimeForm", "&Actualiser")));
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    auto *refreshRow = new QWidget;
    {
        auto *row = new QHBoxLayout(refreshRow);
        row->setContentsMargins(0, 0, 0, 0);
        btnRefresh->setParent(refreshRow);
        row->addStretch();
        row->addWidget(btnRefresh);
    }
    pnlConnected = NewPanel(
        this, "pnlConnected",
        {NewText(Tr(QT_TRANSLATE_NOOP("TModuleTimeForm",
                                      "Si vous voulez modifier le temps sur les modules, veuillez utiliser la fonction\r\n"
                                      "\"synchroniser horloge\" dans la barre d'outils de l'écran principal.\r\n"))),
         NewText(Tr(QT_TRANSLATE_NOOP("TModuleTimeForm", "La date et l'heure sur ce module sont actuellement:"))), lblCurr,
         dstRow, refreshRow});

    btnRetry = new QPushButton(Tr(QT_TRANSLATE_NOOP("TModuleTimeForm", "Réessayer")));
    btnRetry->setObjectName(QStringLiteral("btnRetry"));
    auto *retryRow = new QWidget;
    {
        auto *row = new QHBoxLayout(retryRow);
        row->setContentsMargins(0, 0, 0, 0);
        btnRetry->setParent(retryRow);
        row->addStretch();
        row->addWidget(btnRetry);
    }
    pnlTimeout = NewPanel(
        this, "pnlTimeout",
        {NewText(Tr(QT_TRANSLATE_NOOP("TModuleTimeForm", "Module did not answer within expected timeframe."))), retryRow});
    pnlNoMasterClock = NewPanel(
        this, "pnlNoMasterClock",
        {NewText(Tr(QT_TRANSLATE_NOOP("TModuleTimeForm", "Impossible d’obtenir l’heure du module, le module n’est pas "
                                                         "défini comme horloge maître.")))});
    pnlDisconnected = NewPanel(
        this, "pnlDisconnected",
        {NewText(Tr(QT_TRANSLATE_NOOP("TModuleTimeForm", "Veuillez connecter au bus pour afficher le temps du module")))});

    btnClose = new QPushButton(Tr(QT_TRANSLATE_NOOP("TModuleTimeForm", "Fe&rmer")), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(top);
    // Hidden widgets take no room in a layout, so the panels can share the same place below the
    // module's name.
    for (QWidget *panel : {pnlGathering, pnlConnected, pnlTimeout, pnlNoMasterClock, pnlDisconnected})
        layout->addWidget(panel, 1);
    layout->addLayout(NewButtonRow({btnClose}));
    // The window grows to the panel shown.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    setMinimumWidth(460);

    tmrSpinner = new QTimer(this);
    tmrSpinner->setObjectName(QStringLiteral("tmrSpinner"));
    tmrSpinner->setInterval(Timings().SpinnerMs);
    connect(tmrSpinner, &QTimer::timeout, this, [this] { m_spinner->Step(); });
    tmrTimeout = new QTimer(this);
    tmrTimeout->setObjectName(QStringLiteral("tmrTimeout"));
    tmrTimeout->setSingleShot(true);
    // A coarse timer may be off by 5 percent, which on the default 65000 ms would be more than
    // three seconds.
    tmrTimeout->setTimerType(Qt::PreciseTimer);
    tmrTimeout->setInterval(Timings().TimeoutMs);
    connect(tmrTimeout, &QTimer::timeout, this, [this] { ReportExceptions([this] { TimedOut(); }); });
    connect(btnRefresh, &QPushButton::clicked, this, [this] { ReportExceptions([this] { RequestTime(); }); });
    connect(btnRetry, &QPushButton::clicked, this, [this] { ReportExceptions([this] { btnRetryClick(); }); });

    // The module gets the bare pointer while the form keeps ownership, so the link has to be
    // removed from the module before m_link is destroyed. The free listener is registered under
    // this, the key it is later removed by.
    m_link = std::make_unique<TModuleLink>();
    m_link->OnTimeChanged = [this](TModule *) { TimeChanged(); };
    module.AddLink(m_link.get());
    module.AddFreeListener(this, [this](TModule *) { ModuleGone(); });
    if (TBrindo *engine = module.GetBrindo()) {
        m_projectLink = std::make_unique<TProjectLink>();
        // The project reports the removal of other modules here too, hence the comparison.
        m_projectLink->OnModuleRemoved = [this](TBrindo *, TModule *removed) {
            if (removed == m_module)
                ModuleGone();
        };
        engine->AddProjectLink(m_projectLink.get());
    }

    // Read once: a later change of the mode does not reach an open window. Without settings the
    // mode counts as not advanced and the daylight-saving row stays hidden.
    const bool advanced = ApplicationSettings && ApplicationSettings->GetAdvancedMode();
    lblDSTCaption->setVisible(advanced);
    lblDST->setVisible(advanced);
    const TBrindo *engine = module.GetBrindo();
    // The bus state is tested first, then the master-clock setting. A module that does not
    // implement IMasterClock is asked directly. The first two branches send nothing and start no
    // timer.
    if (!engine || !engine->GetOnline()) {
        pnlDisconnected->show();
    } else if (const auto *master = dynamic_cast<const IMasterClock *>(&module); master && !master->GetMasterClock()) {
        pnlNoMasterClock->show();
    } else {
        RequestTime();
    }
}

TModuleTimeForm::~TModuleTimeForm()
{
    // After ModuleGone the pointer is null and there is nothing left to detach. Otherwise the
    // links are removed here, while the members that own them still exist.
    if (m_module) {
        m_module->RemoveLink(m_link.get());
        m_module->RemoveFreeListener(this);
        if (TBrindo *engine = m_module->GetBrindo(); engine && m_projectLink)
            engine->RemoveProjectLink(m_projectLink.get());
    }
}

int TModuleTimeForm::SpinnerAngle() const
{
    return m_spinner->Angle;
}

void TModuleTimeForm::StartTimers()
{
    // Starting a running timer restarts it, so a repeated request gets the full time-out again.
    tmrSpinner->start();
    tmrTimeout->start();
}

void TModuleTimeForm::StopTimers()
{
    tmrSpinner->stop();
    tmrTimeout->stop();
}

void TModuleTimeForm::RequestTime()
{
    if (!m_module)
        return;
    pnlConnected->hide();
    pnlTimeout->hide();
    pnlGathering->show();
    // The timers start before the request goes out, so that an answer arriving during the send
    // would find them running and stop them for good.
    StartTimers();
    SendClockRequest(*m_module);
}

void TModuleTimeForm::btnRetryClick()
{
    RequestTime();
}

// Ends the wait but leaves the link in place: a late answer still reaches TimeChanged, which
// replaces the time-out panel with the time.
void TModuleTimeForm::TimedOut()
{
    StopTimers();
    pnlTimeout->show();
    pnlGathering->hide();
}

// Runs on a time change reported by the link, whether or not this form asked for it; stopping
// timers that are not running does no harm.
void TModuleTimeForm::TimeChanged()
{
    StopTimers();
    const TTimeCollection &clock = m_time->GetTime();
    const QString time = clock.DateTime.time().toString(QStringLiteral("hh:mm"));
    // Without a date only the time is shown: DayOfWeek 2 at 14:05 gives "mercredi, 14:05" when the
    // day name is untranslated. With a date, its short form in the user's locale stands before the
    // time.
    const QString when =
        clock.HasDate ? QLocale().toString(clock.DateTime.date(), QLocale::ShortFormat) + QLatin1Char(' ') + time : time;
    // A weekday byte outside Monday..Sunday names no day.
    lblCurr->setText(clock.DayOfWeek < std::size(DayNames)
                         ? QStringLiteral("%1, %2").arg(Tr(DayNames[clock.DayOfWeek]), when)
                         : when);
    lblDST->setText(clock.DaylightSaving ? Tr(QT_TRANSLATE_NOOP("TModuleTimeForm", "Activé"))
                                         : Tr(QT_TRANSLATE_NOOP("TModuleTimeForm", "Désactivé")));
    pnlGathering->hide();
    pnlTimeout->hide();
    pnlConnected->show();
}

// Can be reached from both the free listener and the project link. The first call clears m_module,
// and a second one returns at once.
void TModuleTimeForm::ModuleGone()
{
    if (!m_module)
        return;
    StopTimers();
    // The links are detached but not deleted, because the function now running may belong to one
    // of them. They go with the form.
    m_module->RemoveLink(m_link.get());
    m_module->RemoveFreeListener(this);
    if (TBrindo *engine = m_module->GetBrindo(); engine && m_projectLink)
        engine->RemoveProjectLink(m_projectLink.get());
    m_module = nullptr;
    // Queued, so that the window closes from the event loop after the module's or project's
    // notification has returned. If the form is destroyed earlier, Qt drops the call.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

// The pointer is not kept, as the form deletes itself on closing. Each call opens a new window,
// and an exception from the constructor passes on to the caller.
void ShowModuleTimeWindow(QWidget *owner, TModule &module)
{
    auto *window = new TModuleTimeForm(owner, module);
    window->show();
}
