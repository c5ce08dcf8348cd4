#pragma once

// One channel of the live-control window: a white tile with the channel's
// picture, name (elided with "…" when the tile is too narrow for it, whole
// in its tooltip) and live state, and a box that ticks it for operation. A
// click anywhere on the tile ticks or unticks it; the tile follows the
// channel's changes (its state and its name) through a channel link until
// it lets go of it.

#include <QFrame>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class TChannel;
struct TChannelLink;

class TControlDialogChannel : public QFrame
{
    Q_OBJECT
public:
    TControlDialogChannel(QWidget *owner, TChannel &channel);
    ~TControlDialogChannel() override;

    // The channel shown; null once the tile let go of it.
    TChannel *Channel() const { return m_channel; }
    // Unregisters the link and forgets the channel (its module is going).
    void ReleaseLinks();

    bool IsChecked() const;
    // Ticks or unticks the box without firing OnChange.
    void SetCheckedSilently(bool checked);

    // Shown in brackets after the state ("Pression"); empty: nothing.
    QString ExtraText() const { return m_extraText; }
    void SetExtraText(const QString &text);
    // Shows the channel's caption again.
    void ShowCaption();
    // Shows the channel's state again.
    void ShowStatus();

    // The user ticked or unticked the tile.
    std::function<void(TControlDialogChannel *sender)> OnChange;

    QWidget *pnlInner = nullptr;
    QLabel *lblName = nullptr;
    QLabel *lblStatus = nullptr;
    QLabel *imgChannel = nullptr;
    QWidget *pnlCheckbox = nullptr;
    QCheckBox *chkUse = nullptr;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;

private:
    void Changed();

    TChannel *m_channel;
    std::unique_ptr<TChannelLink> m_link;
    QString m_extraText;
};
