#pragma once

#include "bus/Packet.h"

#include <QDialog>
#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TBusWrapper;

// "Envoyer un pacquet": composes one bus frame field by field and sends it
// through the project's bus. Three templates fill in a scan request, a
// single-byte memory write and a block memory write. It stays on top of the
// other windows and is not modal; the packet monitor owns the one instance.
// Addresses and data bytes follow the address notation: decimal (at most 3
// digits) or two hexadecimal digits. Its message boxes name it as their
// owner, so that they open over it and not beneath it.
class TPacketCreatorForm : public QDialog
{
    Q_OBJECT
public:
    explicit TPacketCreatorForm(TBusWrapper &bus, QWidget *parent = nullptr);

    // Shows Packet in the fields, in the address notation of today.
    void SetPacket(const TPacket &packet);
    // Brings the fields to the address notation of today: each number is
    // written again in it (an empty field where it cannot be written in its
    // width) and the edits take its width. Runs before anything fills or
    // reads the fields, on showing and activation, and when the main window
    // changes the notation (through the packet monitor).
    void ApplyNotation();
    // A new frame from the fields. A decimal data byte that does not read
    // raises an Exception.
    std::unique_ptr<TPacket> BuildPacket() const;

    // "&Envoyer": refuses an address or a data byte outside 0-255 (above
    // 255 or negative), else sends.
    void btnSendClick();
    // "&Calcul somme de contrôle...": the calculator, modal, for the frame;
    // refuses the same values as Send.
    void btnChecksumClick();
    // Runs the calculator (the dialog is filled); tests replace it.
    std::function<void(QDialog &calculator)> RunCalculator;

    QComboBox *PacketType() const { return cbPacketType; }
    QLineEdit *Address() const { return txtAddress; }
    QComboBox *Priority() const { return cbPriority; }
    QCheckBox *Rtr() const { return chkRtr; }
    QSpinBox *DataSize() const { return txtDataSize; }
    QLineEdit *DataByte(int index) const { return txtDataBytes[static_cast<size_t>(index)]; }
    QLabel *Command() const { return lblCommand; }
    QLabel *BytesLabel() const { return lblBytes; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void cbPacketTypeChange(int index);
    void txtDataSizeChange();
    void UpdateCommandLabel();
    // The first data byte below the data size whose text reads as a number
    // outside 0-255, or -1.
    int OutOfRangeDataByte() const;
    // Says which field holds a number outside 0-255 and focuses it (the
    // address is set back to "0"); false when every field is in range.
    bool RefuseOutOfRange();

    TBusWrapper &m_bus;
    // The notation the texts of the address and data-byte edits are in.
    bool m_decimal;
    QComboBox *cbPacketType;
    QLineEdit *txtAddress;
    QComboBox *cbPriority;
    QCheckBox *chkRtr;
    QSpinBox *txtDataSize;
    QLabel *lblBytes;
    std::array<QLineEdit *, TPacket::MaxDataSize> txtDataBytes{};
    QLabel *lblCommand;
    QPushButton *btnSend;
    QPushButton *btnChecksum;
    QPushButton *btnClose;
};
