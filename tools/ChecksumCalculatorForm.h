#pragma once

#include "bus/Packet.h"

#include <QDialog>
#include <QStringList>
#include <optional>

class QTextEdit;

// "Calculateur de la somme de contrôle": shows, line by line, how the
// checksum of one frame is obtained: the running sum of every byte from the
// start byte to the last data byte, its complement, the low 8 bits, plus one.
class TChecksumCalculatorForm : public QDialog
{
    Q_OBJECT
public:
    explicit TChecksumCalculatorForm(QWidget *parent = nullptr);

    // Shows the calculation for Packet; nothing happens for the frame shown.
    void SetPacket(const TPacket &packet);

    // The lines written, in order, and which of them are bold or underlined.
    struct TLine
    {
        QString Text;
        bool Bold = false;
        bool Underline = false;
    };
    static std::vector<TLine> CalculationLines(const TPacket &packet);
    QStringList Lines() const;
    QTextEdit *Calculation() const { return moCalculation; }

private:
    QTextEdit *moCalculation;
    std::optional<TPacket::TFrame> m_shown;
    int m_shownLength = 0;
};
