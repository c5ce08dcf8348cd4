/*
 * Lets one colour be set by three bars, three spin edits or a hex field, which work on the same
 * number, m_currentColor. A handler first changes that number, then redraws the preview and the
 * bars and rewrites the other controls from it, while m_loading and signal blockers keep those
 * writes from coming back as new edits. Name, remark and brightness stay in their controls until
 * ColorPalette collects them. The module is sent to only by btnSetClick and the destructor, so it
 * has to outlive the dialog.
 */
#include "editors/LedColorDialog.h"

#include "core/Brindo.h"
#include "core/ChannelCommands.h"
#include "core/ColorPalette.h"
#include "models/ColorPalettes.h"
#include "models/EdgeLit.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Halves to even, as every conversion of the picker rounds.
int Round(double value)
{
    return static_cast<int>(std::nearbyint(value));
}

// The thumb is 11 pixels wide, so a shift of 5 puts its middle pixel on the chosen position. At
// position 0 it starts at 20 - 5 = 15.
constexpr int ThumbOffset = 5;
constexpr int ThumbWidth = 11;
constexpr int ThumbHeight = 8;
constexpr int BarLeft = 20;

int Byte(std::uint32_t colour, int channel)
{
    return static_cast<int>((colour >> (8 * channel)) & 0xFF);
}

// The swap is its own inverse, so it serves both to read the hex field and to write it: pure red,
// 0x0000FF here, becomes 0xFF0000 and back.
std::uint32_t SwapRedBlue(std::uint32_t value)
{
    return ((value >> 16) & 0xFF) | (value & 0xFF00) | ((value & 0xFF) << 16);
}

// The hex field's number: its first run of non-blank characters, upper-cased,
// a trailing "H" ignored; empty gives 0 and so does any other character.
std::uint32_t ParseHexField(const QString &text)
{
    const QStringList runs = text.toUpper().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (runs.isEmpty())
        return 0;
    QString run = runs.first();
    if (run.endsWith(QLatin1Char('H')))
        run.chop(1);
    if (run.isEmpty())
        return 0;
    bool ok = false;
    // Digits are read from the right, so a short text fills the low bytes: "FF" gives 0x0000FF,
    // which is blue in RRGGBB order.
    const uint value = run.toUInt(&ok, 16);
    return ok ? (value & 0xFFFFFF) : 0;
}

} // namespace

TColorBar::TColorBar(QWidget *parent) : QWidget(parent) {}

void TColorBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(0, 0, Image);
}

void TColorBar::mousePressEvent(QMouseEvent *event)
{
    emit Pressed(event->position().toPoint().x());
}

// Qt keeps sending moves to the widget that took the press, so x can be negative or beyond the
// width here; SetChannelFromBar clamps it.
void TColorBar::mouseMoveEvent(QMouseEvent *event)
{
    emit Moved(event->position().toPoint().x());
}

void TColorBar::mouseReleaseEvent(QMouseEvent *event)
{
    emit Released(event->position().toPoint().x());
}

TColorThumb::TColorThumb(QWidget *parent) : QWidget(parent)
{
    setFixedSize(ThumbWidth, ThumbHeight);
    setCursor(Qt::SizeHorCursor);
}

void TColorThumb::paintEvent(QPaintEvent *)
{
    // A small arrow pointing down at the bar.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::black);
    painter.setPen(Qt::NoPen);
    const QPointF points[3] = {{0, 0}, {double(width()), 0}, {width() / 2.0, double(height())}};
    painter.drawPolygon(points, 3);
}

void TColorThumb::mousePressEvent(QMouseEvent *)
{
    emit Pressed();
}

// The thumb itself moves during a drag, so a position relative to it would shift with each step;
// the dialog maps the global point into the bar instead.
void TColorThumb::mouseMoveEvent(QMouseEvent *event)
{
    emit Moved(event->globalPosition().toPoint());
}

void TColorThumb::mouseReleaseEvent(QMouseEvent *)
{
    emit Released();
}

TColorPreview::TColorPreview(QWidget *parent) : QWidget(parent) {}

QImage TColorPreview::Render() const
{
    QImage image(size(), QImage::Format_RGB32);
    if (Color == 0) {
        // Black means "off": black and white pixels, alternating down each
        // column and on across the columns.
        bool white = false;
        // The flag runs on from one column to the next. With an even height such as the dialog's
        // 60, each column starts black again, which gives horizontal stripes.
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y) {
                image.setPixel(x, y, white ? 0xFFFFFFFFu : 0xFF000000u);
                white = !white;
            }
    } else {
        image.fill(QColor(Byte(Color, 0), Byte(Color, 1), Byte(Color, 2)));
    }
    QPainter painter(&image);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(0, 0, image.width() - 1, image.height() - 1);
    return image;
}

void TColorPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(0, 0, Render());
}

// The controls are built and connected first and the entry is loaded after that, because
// SetColorPalette writes to nearly all of them. The window flags ask for a title without a close
// button.
TLedColorDialog::TLedColorDialog(QWidget *owner, int index, TEdgeLit *module)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_module(module), m_index(index)
{
    setObjectName(QStringLiteral("LedColorDialog"));
    setWindowTitle(tr("Sélecteur de couleurs"));
    auto *layout = new QVBoxLayout(this);

    // The bars with their thumbs, placed by hand: a thumb's left edge sits
    // at bar left + position - 5.
    auto *barArea = new QWidget(this);
    barArea->setObjectName(QStringLiteral("barArea"));
    const char *barNames[3] = {"panelRed", "panelGreen", "panelBlue"};
    const char *thumbNames[3] = {"sliderRed", "sliderGreen", "sliderBlue"};
    const QString captions[3] = {tr("Rouge"), tr("Vert"), tr("Bleu")};
    constexpr int rowHeight = 56;
    for (int c = 0; c < 3; ++c) {
        auto *caption = new QLabel(captions[c], barArea);
        caption->move(BarLeft, c * rowHeight);
        panels[c] = new TColorBar(barArea);
        panels[c]->setObjectName(QLatin1String(barNames[c]));
        panels[c]->setGeometry(BarLeft, c * rowHeight + 28, BarWidth, BarHeight);
        panels[c]->Image = QImage(BarWidth, BarHeight, QImage::Format_RGB32);
        sliders[c] = new TColorThumb(barArea);
        sliders[c]->setObjectName(QLatin1String(thumbNames[c]));
        sliders[c]->move(BarLeft - ThumbOffset, c * rowHeight + 28 - ThumbHeight);
        // Each lambda copies c and so stays tied to its own channel. A press sets the colour at
        // once; moves count only while m_dragging is set.
        connect(panels[c], &TColorBar::Pressed, this, [this, c](int x) {
            m_dragging[c] = true;
            SetChannelFromBar(c, x);
        });
        connect(panels[c], &TColorBar::Moved, this, [this, c](int x) {
            if (m_dragging[c])
                SetChannelFromBar(c, x);
        });
        connect(panels[c], &TColorBar::Released, this, [this, c](int x) {
            m_dragging[c] = false;
            SetChannelFromBar(c, x);
        });
        connect(sliders[c], &TColorThumb::Pressed, this, [this, c] { m_dragging[c] = true; });
        connect(sliders[c], &TColorThumb::Moved, this, [this, c](QPoint global) {
            if (m_dragging[c])
                SetChannelFromBar(c, panels[c]->mapFromGlobal(global).x());
        });
        connect(sliders[c], &TColorThumb::Released, this, [this, c] { m_dragging[c] = false; });
    }
    barArea->setFixedSize(BarLeft * 2 + BarWidth, 3 * rowHeight);

    auto *side = new QGridLayout;
    auto spin = [this](const char *name) {
        auto *edit = new QSpinBox(this);
        edit->setObjectName(QLatin1String(name));
        edit->setRange(0, 255);
        edit->setSingleStep(1);
        connect(edit, &QSpinBox::valueChanged, this, [this] { SpinEditChange(); });
        return edit;
    };
    sREdit = spin("sREdit");
    sGEdit = spin("sGEdit");
    sBEdit = spin("sBEdit");
    side->addWidget(new QLabel(tr("Rouge"), this), 0, 0);
    side->addWidget(sREdit, 0, 1);
    side->addWidget(new QLabel(tr("Vert"), this), 1, 0);
    side->addWidget(sGEdit, 1, 1);
    side->addWidget(new QLabel(tr("Bleu"), this), 2, 0);
    side->addWidget(sBEdit, 2, 1);
    sEditHex = new QLineEdit(this);
    sEditHex->setObjectName(QStringLiteral("sEditHex"));
    sEditHex->setMaxLength(6);
    sEditHex->installEventFilter(this);
    connect(sEditHex, &QLineEdit::textChanged, this, [this] { HexEditChange(); });
    side->addWidget(new QLabel(tr("Hex:"), this), 3, 0);
    side->addWidget(sEditHex, 3, 1);
    SelectedPanel = new TColorPreview(this);
    SelectedPanel->setObjectName(QStringLiteral("SelectedPanel"));
    SelectedPanel->setFixedSize(90, 60);
    side->addWidget(SelectedPanel, 0, 2, 4, 1);

    auto *top = new QHBoxLayout;
    top->addWidget(barArea);
    top->addLayout(side);
    layout->addLayout(top);

    auto *brightness = new QHBoxLayout;
    brightness->addWidget(new QLabel(tr("Luminosité"), this));
    brightness->addWidget(new QLabel(tr("0%"), this));
    trackbarBrightness = new QSlider(Qt::Horizontal, this);
    trackbarBrightness->setObjectName(QStringLiteral("trackbarBrightness"));
    trackbarBrightness->setRange(0, 100);
    trackbarBrightness->setTickInterval(10);
    trackbarBrightness->setTickPosition(QSlider::TicksBelow);
    brightness->addWidget(trackbarBrightness, 1);
    brightness->addWidget(new QLabel(tr("100%"), this));
    lblCurrBrightness = new QLabel(this);
    lblCurrBrightness->setObjectName(QStringLiteral("lblCurrBrightness"));
    lblCurrBrightness->setMinimumWidth(40);
    brightness->addWidget(lblCurrBrightness);
    connect(trackbarBrightness, &QSlider::valueChanged, this, [this] { ShowBrightness(); });
    layout->addLayout(brightness);

    auto *texts = new QGridLayout;
    txtName = new QLineEdit(this);
    txtName->setObjectName(QStringLiteral("txtName"));
    txtName->setMaxLength(TColorPalettes::NameSize);
    txtRemark = new QLineEdit(this);
    txtRemark->setObjectName(QStringLiteral("txtRemark"));
    texts->addWidget(new QLabel(tr("Nom"), this), 0, 0);
    texts->addWidget(txtName, 0, 1);
    texts->addWidget(new QLabel(tr("Commentaire"), this), 1, 0);
    texts->addWidget(txtRemark, 1, 1);
    layout->addLayout(texts);

    auto *buttons = new QHBoxLayout;
    btnSet = new QPushButton(tr("Envoyer"), this);
    btnSet->setObjectName(QStringLiteral("btnSet"));
    // An auto-default button in a QDialog takes over Enter while it has the focus. Turning that
    // off here and on Annuler leaves Enter to OK.
    btnSet->setAutoDefault(false);
    btnOk = new QPushButton(tr("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(tr("Annuler"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    buttons->addWidget(btnSet);
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnSet, &QPushButton::clicked, this, [this] { btnSetClick(); });
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    SetColorPalette(module->ColorPalettes().GetItem(index));
    btnSet->setEnabled(module->GetBrindo() && module->GetBrindo()->GetOnline());
    DrawBars();

    adjustSize();
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

// Destructors are noexcept by default, so an exception leaving this one would end the program. A
// send that throws a std::exception is caught, and the sends after it are skipped.
TLedColorDialog::~TLedColorDialog()
{
    // The module shows what the project holds once more, then leaves the
    // preview; the preview's end goes out again after "Envoyer".
    try {
        // Needed only after btnSetClick has put an unsaved colour on the module. The entry is read
        // from the palette now, so if the owner has already stored the accepted entry, that one is
        // sent.
        if (m_previewStarted)
            SendColorPaletteEntry(*m_module, m_module->ColorPalettes().GetItem(m_index), m_index);
        SendColorPreview(*m_module, false, true, 0);
        if (m_previewStarted)
            SendColorPreview(*m_module, false, true, 0);
    } catch (const std::exception &) {
        // Nothing to repair on the way out: the module keeps its preview.
    }
}

int TLedColorDialog::ChannelValue(TChannel channel) const
{
    return Byte(m_currentColor, channel);
}

// Reads the colour from the spin edits, whose range of 0 to 255 makes the casts lossless. The
// caller owns the result.
std::unique_ptr<TColorPalette> TLedColorDialog::ColorPalette() const
{
    auto entry = std::make_unique<TColorPalette>();
    entry->Editable = true;
    entry->Red = static_cast<std::uint8_t>(sREdit->value());
    entry->Green = static_cast<std::uint8_t>(sGEdit->value());
    entry->Blue = static_cast<std::uint8_t>(sBEdit->value());
    entry->Name = txtName->text();
    entry->Remark = txtRemark->text();
    // Percent becomes 0 to 127: 100 gives 127, and 50 gives 63.5, which rounds to 64.
    entry->Brightness = static_cast<std::uint8_t>(Round(trackbarBrightness->value() / 100.0 * 127));
    return entry;
}

// m_currentColor has to be set before the rest, since WriteSpinEdits, WriteHex, DrawBars and
// MoveThumbs derive their output from it.
void TLedColorDialog::SetColorPalette(const TColorPalette &entry)
{
    m_loading = true;
    m_currentColor = entry.GetColor();
    txtName->setText(entry.Name);
    txtRemark->setText(entry.Remark);
    WriteSpinEdits();
    WriteHex();
    trackbarBrightness->setValue(Round(entry.Brightness / 127.0 * 100));
    // setValue emits nothing when the value stays the same, for example 0 on a new slider, so the
    // label is written directly.
    ShowBrightness();
    m_loading = false;
    SelectedPanel->Color = m_currentColor;
    SelectedPanel->update();
    DrawBars();
    MoveThumbs();
}

// The flag is set before anything is sent, so a send that fails halfway still makes the destructor
// send the stored entry again. The entry goes out before the preview is switched on.
void TLedColorDialog::btnSetClick()
{
    m_previewStarted = true;
    const std::unique_ptr<TColorPalette> entry = ColorPalette();
    SendColorPaletteEntry(*m_module, *entry, m_index);
    SendColorPreview(*m_module, true, true, m_index);
}

// Returning true consumes a key press, false lets it go on. Pasted text is not checked here;
// ParseHexField turns text it cannot read into 0.
bool TLedColorDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == sEditHex && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Paste) || key->key() == Qt::Key_Return
            || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape)
            return false;
        const QString text = key->text();
        if (text.size() == 1 && !(key->modifiers() & Qt::ControlModifier)) {
            const QChar c = text.at(0);
            const bool hex = c.isDigit() || (c.toUpper() >= QLatin1Char('A') && c.toUpper() <= QLatin1Char('F'));
            // The upper-case letter is inserted by code and the press consumed, otherwise the
            // lower-case one would be typed too. insert emits textChanged, so HexEditChange still
            // runs.
            if (hex && c.isLower()) {
                // The field is upper case.
                sEditHex->insert(QString(c.toUpper()));
                return true;
            }
            if (hex)
                return false;
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TLedColorDialog::SetChannelFromBar(int channel, int x)
{
    // A drag can leave the bar on either side. Both ends count: 0 gives 0, 150 gives 127.5 and so
    // 128, 300 gives 255.
    x = std::clamp(x, 0, BarWidth);
    const int value = Round(double(x) / BarWidth * 255);
    m_currentColor = (m_currentColor & ~(0xFFu << (8 * channel))) | (std::uint32_t(value) << (8 * channel));
    QWidget *thumb = sliders[static_cast<size_t>(channel)];
    // The thumb is put at x itself, not where MoveThumbs would derive it from the value. Position
    // 3 gives value 3, which maps back to 4, so the thumb would slip from the pointer.
    thumb->move(panels[static_cast<size_t>(channel)]->x() + x - ThumbOffset, thumb->y());
    m_loading = true;
    WriteSpinEdits();
    WriteHex();
    m_loading = false;
    SelectedPanel->Color = m_currentColor;
    SelectedPanel->update();
    DrawBars();
}

// Takes all three channels from the spin edits, so they must agree with m_currentColor before one
// of them is edited.
void TLedColorDialog::SpinEditChange()
{
    if (m_loading)
        return;
    m_currentColor = std::uint32_t(sREdit->value()) | std::uint32_t(sGEdit->value()) << 8
                     | std::uint32_t(sBEdit->value()) << 16;
    SelectedPanel->Color = m_currentColor;
    SelectedPanel->update();
    DrawBars();
    WriteHex();
    MoveThumbs();
}

void TLedColorDialog::HexEditChange()
{
    if (m_loading)
        return;
    // The hex text is left alone here: WriteHex would pad it to six digits while the user is still
    // typing.
    m_currentColor = SwapRedBlue(ParseHexField(sEditHex->text()));
    m_loading = true;
    WriteSpinEdits();
    m_loading = false;
    SelectedPanel->Color = m_currentColor;
    SelectedPanel->update();
    DrawBars();
    MoveThumbs();
}

void TLedColorDialog::WriteSpinEdits()
{
    // All three are blocked before the first write. With neither this nor m_loading, the change of
    // red would run SpinEditChange, which would rebuild m_currentColor from the old green and
    // blue.
    const QSignalBlocker r(sREdit), g(sGEdit), b(sBEdit);
    sREdit->setValue(Byte(m_currentColor, 0));
    sGEdit->setValue(Byte(m_currentColor, 1));
    sBEdit->setValue(Byte(m_currentColor, 2));
}

void TLedColorDialog::WriteHex()
{
    // SpinEditChange calls this with m_loading off, so the blocker alone keeps the new text from
    // running HexEditChange.
    const QSignalBlocker blocker(sEditHex);
    sEditHex->setText(QStringLiteral("%1").arg(SwapRedBlue(m_currentColor), 6, 16, QLatin1Char('0')).toUpper());
}

// Column x of a bar shows the current colour with that bar's channel replaced by the value for x.
// A change in one channel therefore alters the other two bars as well, so all three are redrawn.
// The last column, 299, shows 254.
void TLedColorDialog::DrawBars()
{
    for (int c = 0; c < 3; ++c) {
        QImage &image = panels[static_cast<size_t>(c)]->Image;
        for (int x = 0; x < image.width(); ++x) {
            std::uint32_t colour = m_currentColor & ~(0xFFu << (8 * c));
            colour |= std::uint32_t(Round(double(x) / image.width() * 255)) << (8 * c);
            const QRgb rgb = qRgb(Byte(colour, 0), Byte(colour, 1), Byte(colour, 2));
            for (int y = 0; y < image.height(); ++y)
                image.setPixel(x, y, rgb);
        }
        panels[static_cast<size_t>(c)]->update();
    }
}

// The reverse of the mapping in SetChannelFromBar: 128 gives 150.6, so position 151, and with the
// bar at 20 the thumb's left edge goes to 20 + 151 - 5 = 166.
void TLedColorDialog::MoveThumbs()
{
    for (int c = 0; c < 3; ++c) {
        QWidget *thumb = sliders[static_cast<size_t>(c)];
        const int x = Round(Byte(m_currentColor, c) / 255.0 * BarWidth);
        thumb->move(panels[static_cast<size_t>(c)]->x() + x - ThumbOffset, thumb->y());
    }
}

void TLedColorDialog::ShowBrightness()
{
    lblCurrBrightness->setText(QStringLiteral("%1%").arg(trackbarBrightness->value()));
}
