#pragma once

// The collapsible panel of the live-control window: a title bar (title, hint
// icon, expand and collapse arrows) over the panel's own controls. A channel
// panel keeps the value its buttons chose and calls Operated; the window then
// hands Execute the selected channels that Supports accepts. The module and
// thermostat panels act on their module or channel themselves and keep the
// neutral Execute and Supports of this base (nothing sent, nothing supported).

#include "app/services/ImageLookups.h"
#include "core/Channel.h"

#include <QFrame>
#include <QStyle>
#include <functional>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

class TBaseOperationDialog : public QFrame
{
    Q_OBJECT
public:
    // How a button of a panel operates: on its click or as soon as the mouse
    // goes down on it.
    enum class TTrigger { Click, MouseDown };

    explicit TBaseOperationDialog(QWidget *owner);
    ~TBaseOperationDialog() override;

    // Sends the panel's pending value to Channels (all of them supported).
    virtual void Execute(const TChannelArray &channels);
    virtual bool Supports(const TChannel &channel) const;
    // The channel or module the panel shows is about to go: the panel lets go
    // of every link it holds and touches it no more.
    virtual void ReleaseLinks();

    // Fires OnOperated when it is assigned.
    void Operated();

    bool GetExpanded() const { return m_expanded; }
    // Shows or hides the controls and reports the panel's new height: the
    // title bar, plus the operation height when expanded.
    void SetExpanded(bool value);
    // The height of the panel's own controls as they were built.
    int OperationHeight() const;
    static constexpr int TitleHeight = 24;

    std::function<void(TBaseOperationDialog *sender)> OnOperated;
    std::function<void(TBaseOperationDialog *sender, int height)> OnHeightChange;

    QWidget *pnlTitle = nullptr;
    QLabel *lblTitle = nullptr;
    QLabel *imgHintMemo = nullptr;
    QLabel *imgArrowDown = nullptr;
    QLabel *imgArrowUp = nullptr;
    QWidget *pnlOperation = nullptr;

    QString Title() const;
    QString Hint() const;

protected:
    void SetTitle(const QString &title);
    void SetHint(const QString &hint);
    // The layout of pnlOperation, where a panel puts its controls.
    QVBoxLayout *OperationLayout() const { return m_operationLayout; }
    // A new row of controls at the bottom of the panel.
    QHBoxLayout *AddRow();
    // A button on Row that runs Store (which keeps the panel's value) and
    // then Operated, on its click or its mouse down.
    QPushButton *AddOperationButton(QBoxLayout *row, const QString &caption, TTrigger trigger,
                                    std::function<void()> store);

private:
    void ToggleExpanded();

    bool m_expanded = false;
    mutable int m_operationHeight = -1;
    QVBoxLayout *m_operationLayout = nullptr;
};

// A picture of the shared image lists at its natural size, or the style's
// picture Fallback while the lists give none.
QPixmap OperationPicture(TImageList list, int index, QStyle::StandardPixmap fallback, int size = 16);
