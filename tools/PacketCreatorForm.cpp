#include "tools/PacketCreatorForm.h"

#include "app/dialogs/DialogParts.h"
#include "app/dialogs/ModalRun.h"
#include "app/services/UiServices.h"
#include "bus/BusWrapper.h"
#include "bus/CommandNames.h"
#include "bus/Exception.h"
#include "bus/Utils.h"
#include "tools/ChecksumCalculatorForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

namespace {

QString Tr(const char *text)
{
    return QCoreApplication::translate("TPacketCreatorForm", text);
}

// The templates: priority, RTR and data; the address comes from the form.
struct TPacketTemplate
{
    const char *Caption;
    bool Rtr;
    std::vector<std::uint8_t> Data;
};
const TPacketTemplate Templates[] = {
    {QT_TRANSLATE_NOOP("TPacketCreatorForm", "Scanner"), true, {}},
    {QT_TRANSLATE_NOOP("TPacketCreatorForm", "Ecrire mémoire"), false, {0xFC, 0x12, 0x34, 0x12}},
    {QT_TRANSLATE_NOOP("TPacketCreatorForm", "Ecrire bloc de mémoire"), false, {0xCA, 0x12, 0x34, 0x12, 0x34, 0x56, 0x78}},
};

// The priority names in priority-kind order (ppLow, ppHigh, ppFirmware, ppThirdParty).
const char *const PriorityNames[] = {
    QT_TRANSLATE_NOOP("TPacketCreatorForm", "Basse"),
    QT_TRANSLATE_NOOP("TPacketCreatorForm", "Haute"),
    QT_TRANSLATE_NOOP("TPacketCreatorForm", "Microprogramme"),
    QT_TRANSLATE_NOOP("TPacketCreatorForm", "Tiers"),
};

int Base(bool decimal)
{
    return decimal ? 10 : 16;
}

// The most characters a number takes in the notation.
int Width(bool decimal)
{
    return decimal ? 3 : 2;
}

QString ByteText(std::uint8_t value, bool decimal)
{
    return decimal ? QString::number(value) : QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

// A number in the notation; false when the text does not read.
bool ReadNotation(const QString &text, int &value, bool decimal)
{
    bool ok = false;
    value = text.toInt(&ok, Base(decimal));
    return ok;
}

// What a frame's address and data bytes can hold. A value outside would go
// out as its low 8 bits ("-1" as 0xFF, 300 as 0x2C): a frame nobody typed.
bool IsByteValue(int value)
{
    return value >= 0 && value <= 0xFF;
}

// A field's text, written in one notation, in the other: the same number,
// or for a text that is no number the same refusal. What the new notation
// cannot write in its width gives an empty field, never the first digits of
// the old text read as another number.
QString CarriedText(const QString &text, bool fromDecimal, bool toDecimal, const std::function<QString(std::uint8_t)> &format)
{
    if (text.isEmpty() || fromDecimal == toDecimal)
        return text;
    int value = 0;
    QString carried;
    if (ReadNotation(text, value, fromDecimal))
        carried = IsByteValue(value) ? format(static_cast<std::uint8_t>(value)) : QString::number(value, Base(toDecimal)).toUpper();
    else if (!ReadNotation(text, value, toDecimal))
        carried = text;
    return carried.size() <= Width(toDecimal) ? carried : QString();
}

bool AcceptedKey(const QString &typed, bool decimal)
{
    if (typed.size() != 1)
        return true;
    const QChar c = typed.front();
    if (c == QChar(u'\b') || !c.isPrint())
        return true;
    if (decimal)
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'));
}

} // namespace

TPacketCreatorForm::TPacketCreatorForm(TBusWrapper &bus, QWidget *parent)
    : QDialog(parent, CloseBoxOnlyFlags | Qt::WindowStaysOnTopHint), m_bus(bus), m_decimal(UseDecimalAddresses)
{
    setObjectName(QStringLiteral("PacketCreatorForm"));
    setWindowTitle(Tr(QT_TRANSLATE_NOOP("TPacketCreatorForm", "Envoyer un pacquet")));
    setModal(false);

    cbPacketType = new QComboBox(this);
    cbPacketType->setObjectName(QStringLiteral("cbPacketType"));
    for (const TPacketTemplate &t : Templates)
        cbPacketType->addItem(Tr(t.Caption));
    cbPacketType->setCurrentIndex(-1);

    auto *group = new QGroupBox(Tr(QT_TRANSLATE_NOOP("TPacketCreatorForm", "Propriétés du paquet")), this);
    txtAddress = new QLineEdit(QStringLiteral("0"), group);
    txtAddress->setObjectName(QStringLiteral("txtAddress"));
    cbPriority = new QComboBox(group);
    cbPriority->setObjectName(QStringLiteral("cbPriority"));
    for (const char *name : PriorityNames)
        cbPriority->addItem(Tr(name));
    cbPriority->setCurrentIndex(ppHigh);
    chkRtr = new QCheckBox(QStringLiteral("RTR"), group);
    chkRtr->setObjectName(QStringLiteral("chkRtr"));
    txtDataSize = new QSpinBox(group);
    txtDataSize->setObjectName(QStringLiteral("txtDataSize"));
    txtDataSize->setRange(0, TPacket::MaxDataSize);
    lblBytes = new QLabel(Tr(QT_TRANSLATE_NOOP("TPacketCreatorForm", "Octets:")), group);
    lblBytes->setObjectName(QStringLiteral("lblBytes"));
    auto *bytesRow = new QHBoxLayout;
    for (int i = 0; i < TPacket::MaxDataSize; ++i) {
        auto *edit = new QLineEdit(group);
        edit->setObjectName(QStringLiteral("txtDataByte%1").arg(i));
        edit->setFixedWidth(36);
        edit->installEventFilter(this);
        txtDataBytes[static_cast<size_t>(i)] = edit;
        bytesRow->addWidget(edit);
    }
    bytesRow->addStretch();
    lblCommand = new QLabel(group);
    lblCommand->setObjectName(QStringLiteral("lblCommand"));
    txtAddress->installEventFilter(this);

    auto *form = new QFormLayout(group);
    form->addRow(Tr(QT_TRANSLATE_NOOP("TPacketCreatorForm", "Adresse:")), txtAddress);
    form->addRow(Tr(QT_TRANSLATE_NOOP("TPacketCreatorForm", "Priorité:")), cbPriority);
    form->addRow(QString(), chkRtr);
    form->addRow(Tr(QT_TRANSLATE_NOOP("TPacketCreatorForm", "Taille des données:")), txtDataSize);
    form->addRow(lblBytes, bytesRow);
    form->addRow(QString(), lblCommand);

    btnSend = new QPushButton(Tr(QT_TRANSLATE_NOOP("TPacketCreatorForm", "&Envoyer")), this);
    btnSend->setObjectName(QStringLiteral("btnSend"));
    btnSend->setDefault(true);
    btnChecksum = new QPushButton(Tr(QT_TRANSLATE_NOOP("TPacketCreatorForm", "&Calcul somme de contrôle...")), this);
    btnChecksum->setObjectName(QStringLiteral("btnChecksum"));
    btnClose = new QPushButton(Tr(QT_TRANSLATE_NOOP("TPacketCreatorForm", "Fe&rmer")), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(cbPacketType);
    layout->addWidget(group);
    layout->addLayout(NewButtonRow({btnSend, btnClose}, btnChecksum));

    connect(cbPacketType, qOverload<int>(&QComboBox::activated), this, &TPacketCreatorForm::cbPacketTypeChange);
    connect(txtDataSize, qOverload<int>(&QSpinBox::valueChanged), this, &TPacketCreatorForm::txtDataSizeChange);
    connect(txtDataBytes[0], &QLineEdit::textChanged, this, &TPacketCreatorForm::UpdateCommandLabel);
    connect(btnSend, &QPushButton::clicked, this, [this] { btnSendClick(); });
    connect(btnChecksum, &QPushButton::clicked, this, [this] { btnChecksumClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    txtDataSizeChange();
    ApplyNotation();
}

void TPacketCreatorForm::SetPacket(const TPacket &packet)
{
    // The texts below are written in the notation of today; the edits must
    // take its width first, or a decimal byte would lose its last digit.
    ApplyNotation();
    try {
        cbPriority->setCurrentIndex(packet.GetPriority());
    } catch (const EBusError &) {
        // A priority byte outside the four kinds: the item stays.
    }
    txtAddress->setText(AddressToStr(packet.GetAddress()));
    chkRtr->setChecked(packet.GetRtr());
    const int size = packet.GetDataSize();
    for (int i = 0; i < TPacket::MaxDataSize; ++i)
        txtDataBytes[static_cast<size_t>(i)]->setText(i < size ? ByteText(packet.GetData(i), m_decimal) : QString());
    txtDataSize->setValue(size);
    txtDataSizeChange();
}

std::unique_ptr<TPacket> TPacketCreatorForm::BuildPacket() const
{
    auto packet = std::make_unique<TPacket>();
    packet->SetPriority(static_cast<TPacketPriority>(std::clamp(cbPriority->currentIndex(), 0, 3)));
    // A text that is no number in the notation (pasted past the key filter)
    // is refused, never read as 0.
    const auto refuse = [](const QString &text) {
        throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(text));
    };
    int address = 0;
    if (!txtAddress->text().isEmpty() && !ReadNotation(txtAddress->text(), address, m_decimal))
        refuse(txtAddress->text());
    packet->SetAddress(static_cast<std::uint8_t>(address & 0xFF));
    packet->SetRtr(chkRtr->isChecked());
    const int size = std::clamp(txtDataSize->value(), 0, int{TPacket::MaxDataSize});
    packet->SetDataSize(static_cast<std::uint8_t>(size));
    for (int i = 0; i < size; ++i) {
        const QString text = txtDataBytes[static_cast<size_t>(i)]->text();
        int value = 0;
        if (!text.isEmpty() && !ReadNotation(text, value, m_decimal))
            refuse(text);
        packet->SetData(i, static_cast<std::uint8_t>(value & 0xFF));
    }
    return packet;
}

int TPacketCreatorForm::OutOfRangeDataByte() const
{
    for (int i = 0; i < txtDataSize->value(); ++i) {
        int value = 0;
        if (ReadNotation(txtDataBytes[static_cast<size_t>(i)]->text(), value, m_decimal) && !IsByteValue(value))
            return i;
    }
    return -1;
}

bool TPacketCreatorForm::RefuseOutOfRange()
{
    int address = 0;
    if (ReadNotation(txtAddress->text(), address, m_decimal) && !IsByteValue(address)) {
        ShowErrorMessage(Tr(QT_TRANSLATE_NOOP("TPacketCreatorForm",
                                              "Seulement les adresses 00-FF (hex) ou 0-255 (dec) sont permis")),
                         this);
        txtAddress->setText(QStringLiteral("0"));
        txtAddress->setFocus();
        return true;
    }
    // The data bytes (the command first) are refused like the address.
    if (const int outside = OutOfRangeDataByte(); outside >= 0) {
        ShowErrorMessage(Tr(QT_TRANSLATE_NOOP("TPacketCreatorForm",
                                              "Seulement les valeurs 00-FF (hex) ou 0-255 (dec) sont permises")),
                         this);
        txtDataBytes[static_cast<size_t>(outside)]->setFocus();
        txtDataBytes[static_cast<size_t>(outside)]->selectAll();
        return true;
    }
    return false;
}

void TPacketCreatorForm::btnSendClick()
{
    try {
        ApplyNotation();
        if (RefuseOutOfRange())
            return;
        const std::unique_ptr<TPacket> packet = BuildPacket();
        m_bus.Send(*packet);
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromUtf8(e.what()), this);
    }
}

void TPacketCreatorForm::btnChecksumClick()
{
    try {
        ApplyNotation();
        // The checksum of a frame with other bytes than those shown would
        // be the checksum of no frame the user can send.
        if (RefuseOutOfRange())
            return;
        const std::unique_ptr<TPacket> packet = BuildPacket();
        TChecksumCalculatorForm calculator(this);
        calculator.SetPacket(*packet);
        if (RunCalculator)
            RunCalculator(calculator);
        else
            ExecModal(calculator);
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromUtf8(e.what()), this);
    }
}

void TPacketCreatorForm::cbPacketTypeChange(int index)
{
    if (index < 0 || index >= static_cast<int>(std::size(Templates)))
        return;
    const TPacketTemplate &t = Templates[index];
    ApplyNotation();
    // An address outside 0-255 stays as typed, for Send to refuse, instead
    // of turning into its low 8 bits.
    const QString typedAddress = txtAddress->text();
    int address = 0;
    const bool readable = ReadNotation(typedAddress, address, m_decimal);
    const bool outside = readable && !IsByteValue(address);
    TPacket packet;
    packet.SetPriority(ppLow);
    packet.SetAddress(static_cast<std::uint8_t>(readable ? address & 0xFF : 0));
    packet.SetRtr(t.Rtr);
    packet.SetDataSize(static_cast<std::uint8_t>(t.Data.size()));
    for (size_t i = 0; i < t.Data.size(); ++i)
        packet.SetData(static_cast<int>(i), t.Data[i]);
    SetPacket(packet);
    if (outside)
        txtAddress->setText(typedAddress);
}

void TPacketCreatorForm::txtDataSizeChange()
{
    const int size = std::min(txtDataSize->value(), int{TPacket::MaxDataSize});
    lblBytes->setVisible(size > 0);
    for (int i = 0; i < TPacket::MaxDataSize; ++i)
        txtDataBytes[static_cast<size_t>(i)]->setVisible(i < size);
    UpdateCommandLabel();
}

void TPacketCreatorForm::UpdateCommandLabel()
{
    if (txtDataSize->value() <= 0) {
        lblCommand->setText(Tr(QT_TRANSLATE_NOOP("TPacketCreatorForm", "Aucun")));
        return;
    }
    const QString text = txtDataBytes[0]->text();
    int value = 0;
    if (!text.isEmpty() && !ReadNotation(text, value, m_decimal))
        value = 0;
    // No frame carries a command outside 0-255: no name for it.
    lblCommand->setText(IsByteValue(value) ? CommandToStr(static_cast<std::uint8_t>(value)) : QString());
}

void TPacketCreatorForm::ApplyNotation()
{
    const bool from = m_decimal;
    const bool to = UseDecimalAddresses;
    m_decimal = to;
    const int length = Width(to);
    const auto apply = [from, to, length](QLineEdit *edit, const std::function<QString(std::uint8_t)> &format) {
        if (from != to) {
            // The text is read in the notation it was written in and written
            // again in the new one before the width changes: a width cut
            // first would leave other digits, read as another number. A text
            // the user selected whole (to type over it) stays selected.
            const QString text = CarriedText(edit->text(), from, to, format);
            const bool whole = edit->hasSelectedText() && edit->selectedText() == edit->text();
            edit->setMaxLength(std::max(Width(true), Width(false)));
            edit->setText(text);
            edit->setMaxLength(length);
            if (whole)
                edit->selectAll();
        } else if (edit->maxLength() != length) {
            // Setting a width sets the text again and drops its selection:
            // only a width that changes is set.
            edit->setMaxLength(length);
        }
    };
    apply(txtAddress, [](std::uint8_t value) { return AddressToStr(value); });
    for (QLineEdit *edit : txtDataBytes)
        apply(edit, [to](std::uint8_t value) { return ByteText(value, to); });
    UpdateCommandLabel();
}

void TPacketCreatorForm::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        ApplyNotation();
}

void TPacketCreatorForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    ApplyNotation();
}

bool TPacketCreatorForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        ApplyNotation();
        if (!AcceptedKey(static_cast<QKeyEvent *>(event)->text(), m_decimal))
            return true;
    } else if (watched == txtAddress && event->type() == QEvent::MouseButtonRelease) {
        QTimer::singleShot(0, txtAddress, &QLineEdit::selectAll);
    }
    return QDialog::eventFilter(watched, event);
}
