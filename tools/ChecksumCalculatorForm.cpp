/*
 * Writes out the checksum arithmetic of one frame in a read-only text box, one step to a line.
 * SetPacket skips a frame already on display; otherwise it has CalculationLines work out the lines
 * and writes each as its own text block. Lines reads those blocks back, so it reports what the box
 * really holds.
 */
#include "tools/ChecksumCalculatorForm.h"

#include "app/dialogs/DialogParts.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QString Tr(const char *text)
{
    return QCoreApplication::translate("TChecksumCalculatorForm", text);
}

QString Hex(quint32 value, int width)
{
    // The width is a minimum, not a limit: Hex(0x100, 2) gives "100", so a caller that wants two
    // digits has to mask the value first.
    return QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0'));
}

} // namespace

TChecksumCalculatorForm::TChecksumCalculatorForm(QWidget *parent) : QDialog(parent, CloseBoxOnlyFlags)
{
    setObjectName(QStringLiteral("ChecksumCalculatorForm"));
    setWindowTitle(Tr(QT_TRANSLATE_NOOP("TChecksumCalculatorForm", "Calculateur de la somme de contrôle")));
    moCalculation = new QTextEdit(this);
    moCalculation->setObjectName(QStringLiteral("moCalculation"));
    moCalculation->setReadOnly(true);
    moCalculation->setFont(QFont(QStringLiteral("Monospace")));
    QPushButton *close = NewResultButton(this, Tr(QT_TRANSLATE_NOOP("TChecksumCalculatorForm", "Fe&rmer")), QDialog::Rejected, true);
    close->setObjectName(QStringLiteral("btnClose"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(moCalculation);
    layout->addLayout(NewButtonRow({close}));
    resize(320, 420);
}

std::vector<TChecksumCalculatorForm::TLine> TChecksumCalculatorForm::CalculationLines(const TPacket &packet)
{
    // What goes on the wire: the frame completed with its checksum.
    TPacket complete;
    complete.Assign(packet);
    TPacket::TFrame frame;
    complete.BuildFrame(frame);

    std::vector<TLine> lines;
    lines.push_back({QStringLiteral("Raw packet:"), true});
    lines.push_back({complete.ToHexString()});
    lines.push_back({QString()});
    lines.push_back({QStringLiteral("Calculation:"), true});
    quint32 sum = 0;
    lines.push_back({Hex(sum, 8)});
    for (int i = 0; i < complete.GetFrameLength() - 2; ++i) {
        sum += frame[static_cast<size_t>(i)];
        lines.push_back({QStringLiteral("+ %1 = %2").arg(Hex(frame[static_cast<size_t>(i)], 2), Hex(sum, 8))});
    }
    // For a sum of 0000012c the complement is fffffed3, its low byte d3 and the checksum d4; 2c +
    // d4 is 100, so the low byte of sum plus checksum is zero.
    const quint32 negated = ~sum;
    lines.push_back({QStringLiteral("negate = %1").arg(Hex(negated, 8))});
    const quint32 low = negated & 0xFF;
    lines.push_back({QStringLiteral("and ff = %1").arg(Hex(low, 8))});
    lines.push_back({QStringLiteral("+ 1 = %1").arg(Hex(low + 1, 8)), false, true});
    // A sum ending in 00 has ff as its low byte here, and ff + 1 is 100; the mask brings the
    // checksum back to 00.
    lines.push_back({QStringLiteral("Checksum = %1").arg(Hex((low + 1) & 0xFF, 2)), true});
    return lines;
}

void TChecksumCalculatorForm::SetPacket(const TPacket &packet)
{
    const int length = packet.GetFrameLength();
    // m_shown is empty until the first call, so the first frame is written without a comparison.
    // The last two bytes are not compared: frames that differ only there count as the same.
    if (m_shown && m_shownLength == length
        && std::equal(m_shown->begin(), m_shown->begin() + length - 2, packet.Frame().begin()))
        return;
    m_shown = packet.Frame();
    m_shownLength = length;

    moCalculation->clear();
    QTextCursor cursor(moCalculation->document());
    QTextBlockFormat block;
    block.setAlignment(Qt::AlignRight);
    bool first = true;
    for (const TLine &line : CalculationLines(packet)) {
        // A cleared document still has one block; inserting another for the first line would leave
        // a blank line on top.
        if (!first)
            cursor.insertBlock();
        first = false;
        cursor.setBlockFormat(block);
        QTextCharFormat format;
        format.setFontWeight(line.Bold ? QFont::Bold : QFont::Normal);
        format.setFontUnderline(line.Underline);
        cursor.insertText(line.Text, format);
    }
}

QStringList TChecksumCalculatorForm::Lines() const
{
    QStringList lines;
    for (QTextBlock block = moCalculation->document()->begin(); block.isValid(); block = block.next())
        lines << block.text();
    return lines;
}
