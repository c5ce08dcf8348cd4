/*
 * Shows one channel as a clickable tile and keeps the tile in step with that channel. Changes come
 * in through a link registered with the channel, whose callback rewrites caption and status; ticks
 * go out through Changed, which calls the owner's OnChange. A click on the box and a click on the
 * tile around it both end in Changed, while ticks set by code stay silent. The link must leave the
 * channel before the tile dies; from then on the channel pointer is null and the tile keeps its
 * last texts.
 */
#include "tools/ControlDialogChannel.h"

#include "app/dialogs/ControlUtils.h"
#include "app/project/ChannelTexts.h"
#include "app/services/ImageLookups.h"
#include "bus/Diagnostics.h"
#include "core/Channel.h"
#include "core/Module.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

constexpr int PictureSize = 32;

QIcon PictureOf(const TChannel &channel)
{
    // A hub takes the picture of the module it belongs to; a hub without a parent falls back to
    // the channel picture.
    if (channel.GetTypeId() == chHub && channel.GetParent())
        return GetModuleImage(ikNormal, *channel.GetParent());
    return GetChannelImage(ikNormal, channel);
}

// A caption on a tile of fixed width: it shows as much as fits, ending in
// "…" when cut, and the whole caption in its tooltip. It asks for no width
// of its own and elides again whenever the tile gives it another width.
class TElidedCaption : public QLabel
{
public:
    TElidedCaption(const QString &caption, QWidget *parent) : QLabel(parent), m_caption(caption)
    {
        // Ignored lets the layout make the label narrower than its text, without which a long
        // caption would widen the tile instead of being cut.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setToolTip(caption);
        Elide();
    }
    void SetCaption(const QString &caption)
    {
        if (caption == m_caption)
            return;
        m_caption = caption;
        setToolTip(caption);
        updateGeometry();
        Elide();
    }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
    QSize sizeHint() const override
    {
        return {fontMetrics().horizontalAdvance(m_caption) + 2 * margin() + 2 * frameWidth(),
                QLabel::sizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        Elide();
    }
    void changeEvent(QEvent *event) override
    {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange)
            Elide();
    }

private:
    void Elide()
    {
        const QString shown = fontMetrics().elidedText(m_caption, Qt::ElideRight, contentsRect().width());
        // Setting the text can trigger a new layout and so a resize that lands here again; the
        // comparison ends that round.
        if (shown != text())
            setText(shown);
    }

    QString m_caption;
};

} // namespace

TControlDialogChannel::TControlDialogChannel(QWidget *owner, TChannel &channel)
    : QFrame(owner),
      m_channel(&channel),
      m_link(std::make_unique<TChannelLink>())
{
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setCursor(Qt::PointingHandCursor);

    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    pnlInner = new QWidget(this);
    pnlInner->setObjectName(QStringLiteral("pnlInner"));
    outer->addWidget(pnlInner, 0, Qt::AlignLeft);
    auto *inner = new QHBoxLayout(pnlInner);
    inner->setContentsMargins(4, 2, 4, 2);
    inner->setSpacing(6);
    imgChannel = new QLabel(pnlInner);
    imgChannel->setFixedSize(PictureSize, PictureSize);
    imgChannel->setAlignment(Qt::AlignCenter);
    const QIcon picture = PictureOf(channel);
    if (!picture.isNull())
        imgChannel->setPixmap(picture.pixmap(PictureSize, PictureSize));
    inner->addWidget(imgChannel);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    lblName = new TElidedCaption(channel.GetCaption(), pnlInner);
    lblStatus = new QLabel(pnlInner);
    QPalette grey = lblStatus->palette();
    grey.setColor(QPalette::WindowText, QColor(0x50, 0x50, 0x50));
    lblStatus->setPalette(grey);
    texts->addWidget(lblName);
    texts->addWidget(lblStatus);
    inner->addLayout(texts, 1);
    pnlCheckbox = new QWidget(pnlInner);
    pnlCheckbox->setObjectName(QStringLiteral("pnlCheckbox"));
    pnlCheckbox->setFixedWidth(28);
    auto *box = new QHBoxLayout(pnlCheckbox);
    box->setContentsMargins(0, 0, 0, 0);
    chkUse = new QCheckBox(pnlCheckbox);
    box->addWidget(chkUse, 0, Qt::AlignCenter);
    inner->addWidget(pnlCheckbox);
    // clicked fires for the user only, not for setChecked, so ticks made by code do not reach the
    // owner.
    connect(chkUse, &QCheckBox::clicked, this, [this] { Changed(); });

    // A rename (in the navigator, say) comes as a change of the channel
    // too: the tile shows the caption of now, not the one it opened with.
    m_link->OnChange = [this](TChannel *) {
        ShowCaption();
        ShowStatus();
    };
    // Registered only now, because the callback writes to labels that must exist by then.
    channel.AddLink(m_link.get());
    ShowStatus();
}

TControlDialogChannel::~TControlDialogChannel()
{
    ReleaseLinks();
}

void TControlDialogChannel::ReleaseLinks()
{
    // The channel must still be alive here. A second call finds a null pointer and does nothing,
    // so the destructor may follow an earlier release.
    if (m_channel && m_link)
        m_channel->RemoveLink(m_link.get());
    m_channel = nullptr;
}

bool TControlDialogChannel::IsChecked() const
{
    return chkUse->isChecked();
}

void TControlDialogChannel::SetCheckedSilently(bool checked)
{
    ::SetCheckedSilently(chkUse, checked);
}

void TControlDialogChannel::SetExtraText(const QString &text)
{
    m_extraText = text;
    ShowStatus();
}

void TControlDialogChannel::ShowCaption()
{
    if (m_channel)
        static_cast<TElidedCaption *>(lblName)->SetCaption(m_channel->GetCaption());
}

void TControlDialogChannel::ShowStatus()
{
    if (!m_channel)
        return;
    QString status = ChannelStateText(m_channel);
    // Kept apart from the state so that a refresh can add it anew: a state "X" with "Pression"
    // reads "X (Pression)".
    if (!m_extraText.isEmpty())
        status += QStringLiteral(" (") + m_extraText + QLatin1Char(')');
    lblStatus->setText(status);
    QFont font = lblStatus->font();
    font.setBold(m_channel->IsActive());
    lblStatus->setFont(font);
}

void TControlDialogChannel::mousePressEvent(QMouseEvent *event)
{
    // Accepting the left press makes Qt send the matching release here, even if the pointer has
    // moved off the tile.
    if (event->button() == Qt::LeftButton)
        event->accept();
    else
        QFrame::mousePressEvent(event);
}

void TControlDialogChannel::mouseReleaseEvent(QMouseEvent *event)
{
    // Letting go outside the tile cancels the click: on a tile 200 wide, x = 199 still counts and
    // x = 200 does not.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) {
        QFrame::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    SetCheckedSilently(!IsChecked());
    Changed();
}

void TControlDialogChannel::enterEvent(QEnterEvent *event)
{
    QFrame::enterEvent(event);
    // Focus follows the pointer, so the space bar toggles the tile it rests on.
    chkUse->setFocus(Qt::MouseFocusReason);
}

void TControlDialogChannel::Changed()
{
    // An exception from the owner's callback must not travel through Qt's event handling, hence
    // the wrapper.
    if (OnChange)
        ReportExceptions([this] { OnChange(this); });
}
