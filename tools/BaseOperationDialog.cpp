/*
 * Builds a panel with a clickable title bar over a hidden area for controls, and carries its two
 * events to the owner. A click on the bar goes through ToggleExpanded to SetExpanded, which fixes
 * the new height and reports it through OnHeightChange. A button made by AddOperationButton stores
 * its value and then fires OnOperated. Derived constructors fill the area row by row, and this has
 * to be done before the first SetExpanded or OperationHeight, because the measured height is kept.
 */
#include "tools/BaseOperationDialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The title bar: a click anywhere on it (its labels let the mouse through)
// toggles the panel.
class TTitleBar : public QWidget
{
public:
    explicit TTitleBar(QWidget *parent) : QWidget(parent) { }

    std::function<void()> OnClick;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // Accepting the left press keeps it from reaching the parent widget; other buttons get
        // QWidget's default handling.
        if (event->button() == Qt::LeftButton)
            event->accept();
        else
            QWidget::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A release outside the bar does not toggle, so dragging off it cancels the click. OnClick
        // is tested because calling an empty std::function throws.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick)
            OnClick();
        event->accept();
    }
};

QLabel *IconLabel(QWidget *parent, const QPixmap &picture)
{
    auto *label = new QLabel(parent);
    label->setPixmap(picture);
    // At least 16 by 16, so the title bar keeps its spacing with a smaller or empty picture; a 24
    // by 10 picture gets a 24 by 16 label.
    label->setFixedSize(picture.size().expandedTo(QSize(16, 16)));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

QPixmap OperationPicture(TImageList list, int index, QStyle::StandardPixmap fallback, int size)
{
    const QIcon icon = GetListImage(list, index);
    if (!icon.isNull())
        return icon.pixmap(size, size);
    return QApplication::style()->standardIcon(fallback).pixmap(size, size);
}

TBaseOperationDialog::TBaseOperationDialog(QWidget *owner) : QFrame(owner)
{
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *title = new TTitleBar(this);
    // The bar is a child of the panel and is destroyed with it, so the captured pointer stays
    // valid for as long as clicks can arrive.
    title->OnClick = [this] { ToggleExpanded(); };
    pnlTitle = title;
    pnlTitle->setObjectName(QStringLiteral("pnlTitle"));
    pnlTitle->setFixedHeight(TitleHeight);
    pnlTitle->setCursor(Qt::PointingHandCursor);
    // Without this the child widget would not paint the Window colour set below.
    pnlTitle->setAutoFillBackground(true);
    QPalette titleColours = pnlTitle->palette();
    titleColours.setColor(QPalette::Window, QColor(0xDC, 0xE6, 0xF2));
    pnlTitle->setPalette(titleColours);
    auto *titleLayout = new QHBoxLayout(pnlTitle);
    titleLayout->setContentsMargins(6, 2, 4, 2);
    titleLayout->setSpacing(4);
    lblTitle = new QLabel(pnlTitle);
    QFont bold = lblTitle->font();
    bold.setBold(true);
    lblTitle->setFont(bold);
    // The stretch of 1 gives the title the spare width and pushes the icons to the right edge.
    titleLayout->addWidget(lblTitle, 1);
    imgHintMemo = IconLabel(pnlTitle, OperationPicture(imgHint, 0, QStyle::SP_MessageBoxInformation));
    imgHintMemo->setObjectName(QStringLiteral("imgHintMemo"));
    titleLayout->addWidget(imgHintMemo);
    imgArrowDown = IconLabel(pnlTitle, OperationPicture(imgXGL4DArrows, 0, QStyle::SP_ArrowDown));
    imgArrowDown->setObjectName(QStringLiteral("imgArrowDown"));
    titleLayout->addWidget(imgArrowDown);
    imgArrowUp = IconLabel(pnlTitle, QApplication::style()->standardIcon(QStyle::SP_ArrowUp).pixmap(16, 16));
    imgArrowUp->setObjectName(QStringLiteral("imgArrowUp"));
    titleLayout->addWidget(imgArrowUp);
    layout->addWidget(pnlTitle);

    pnlOperation = new QWidget(this);
    pnlOperation->setObjectName(QStringLiteral("pnlOperation"));
    m_operationLayout = new QVBoxLayout(pnlOperation);
    m_operationLayout->setContentsMargins(8, 6, 8, 6);
    m_operationLayout->setSpacing(4);
    layout->addWidget(pnlOperation);
    layout->addStretch(1);

    // The collapsed state is set by hand. SetExpanded would measure the still empty operation area
    // here and keep that height, since derived constructors add their controls later.
    imgArrowUp->setVisible(false);
    pnlOperation->setVisible(false);
}

TBaseOperationDialog::~TBaseOperationDialog() = default;

void TBaseOperationDialog::Execute(const TChannelArray &)
{ }

bool TBaseOperationDialog::Supports(const TChannel &) const
{
    return false;
}

void TBaseOperationDialog::ReleaseLinks()
{ }

void TBaseOperationDialog::Operated()
{
    if (OnOperated)
        OnOperated(this);
}

int TBaseOperationDialog::OperationHeight() const
{
    // -1 means not measured yet. The first call keeps the size hint, so controls added afterwards
    // do not change the result.
    if (m_operationHeight < 0)
        m_operationHeight = pnlOperation->sizeHint().height();
    return m_operationHeight;
}

void TBaseOperationDialog::SetExpanded(bool value)
{
    const int operationHeight = OperationHeight();
    m_expanded = value;
    imgArrowDown->setVisible(!value);
    imgArrowUp->setVisible(value);
    pnlOperation->setVisible(value);
    // With an operation height of 60 and a frame width of 1 this gives 24 + 60 + 2 = 86 expanded
    // and 26 collapsed.
    const int height = TitleHeight + (value ? operationHeight : 0) + 2 * frameWidth();
    // Fixed before the callback, so the handler already finds the panel at its new height.
    setFixedHeight(height);
    if (OnHeightChange)
        OnHeightChange(this, height);
}

void TBaseOperationDialog::ToggleExpanded()
{
    SetExpanded(!m_expanded);
}

QString TBaseOperationDialog::Title() const
{
    return lblTitle->text();
}

QString TBaseOperationDialog::Hint() const
{
    return imgHintMemo->toolTip();
}

void TBaseOperationDialog::SetTitle(const QString &title)
{
    lblTitle->setText(title);
}

void TBaseOperationDialog::SetHint(const QString &hint)
{
    imgHintMemo->setToolTip(hint);
}

QHBoxLayout *TBaseOperationDialog::AddRow()
{
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    m_operationLayout->addLayout(row);
    return row;
}

QPushButton *TBaseOperationDialog::AddOperationButton(QBoxLayout *row, const QString &caption, TTrigger trigger,
                                                      std::function<void()> store)
{
    auto *button = new QPushButton(caption, pnlOperation);
    auto operate = [this, store = std::move(store)] {
        // Store has to run first: Operated can lead straight to Execute, which reads the stored
        // value.
        store();
        Operated();
    };
    // Passing this as the context object ends the connection when the panel is destroyed, so the
    // captured pointer is not used afterwards.
    if (trigger == TTrigger::MouseDown)
        connect(button, &QPushButton::pressed, this, operate);
    else
        connect(button, &QPushButton::clicked, this, operate);
    row->addWidget(button);
    return button;
}
