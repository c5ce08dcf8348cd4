#include "tools/SerialDialog.h"

#include "app/dialogs/DialogParts.h"
#include "app/dialogs/ModalRun.h"
#include "bus/Exception.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString Tr(const char *text)
{
    return QCoreApplication::translate("TSerialDialog", text);
}

// 0xFFFF is what a module without serial number answers: never proposed.
constexpr int HighestProposal = 0xFFFE;

TSerialDialog::TRandomSource &RandomSource()
{
    static TSerialDialog::TRandomSource source;
    return source;
}

int NextRandom(int highest)
{
    if (const auto &source = RandomSource())
        return source(highest);
    return static_cast<int>(QRandomGenerator::global()->bounded(highest + 1));
}

bool IsHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// A serial number as the box takes it: one to four hexadecimal digits, no
// sign, no blanks, no prefix.
bool IsSerialText(const QString &text)
{
    return !text.isEmpty() && text.size() <= 4 && std::all_of(text.begin(), text.end(), IsHexDigit);
}

} // namespace

TSerialDialog::TRandomSource TSerialDialog::SetRandomSource(TRandomSource source)
{
    return std::exchange(RandomSource(), std::move(source));
}

TSerialDialog::TSerialDialog(QWidget *owner) : QDialog(owner, CloseBoxOnlyFlags)
{
    setObjectName(QStringLiteral("SerialDlg"));
    const QString caption = Tr(QT_TRANSLATE_NOOP("TSerialDialog", "Modifier n° de série"));
    setWindowTitle(caption);

    auto *group = new QGroupBox(caption, this);
    txtSerial = new QLineEdit(group);
    txtSerial->setObjectName(QStringLiteral("txtSerial"));
    txtSerial->setMaxLength(4);
    txtSerial->installEventFilter(this);
    // The key filter sees only typed keys; pasted or dropped text goes
    // through the validator, which refuses anything but hexadecimal digits.
    txtSerial->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Fa-f]{0,4}")), txtSerial));
    btnGenerate = new QPushButton(Tr(QT_TRANSLATE_NOOP("TSerialDialog", "&Générer")), group);
    btnGenerate->setObjectName(QStringLiteral("btnGenerate"));
    connect(btnGenerate, &QPushButton::clicked, this, &TSerialDialog::btnGenerateClick);
    auto *row = new QHBoxLayout;
    row->addWidget(txtSerial);
    row->addWidget(btnGenerate);
    auto *form = new QFormLayout(group);
    form->addRow(Tr(QT_TRANSLATE_NOOP("TSerialDialog", "Nouveau n° de série:")), row);

    const TOkCancelRow buttons = NewOkCancelRow(this, QDialog::Accepted, QDialog::Rejected);
    btnOK = buttons.Ok;
    btnCancel = buttons.Cancel;

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons.Row);

    // "&OK" only for a serial number, however the text got into the box.
    connect(txtSerial, &QLineEdit::textChanged, this,
            [this](const QString &text) { btnOK->setEnabled(IsSerialText(text)); });
    btnGenerateClick();
}

void TSerialDialog::btnGenerateClick()
{
    const int proposal = std::clamp(NextRandom(HighestProposal), 0, HighestProposal);
    txtSerial->setText(QStringLiteral("%1").arg(proposal, 4, 16, QLatin1Char('0')).toUpper());
}

int TSerialDialog::GetSerial() const
{
    bool ok = false;
    const QString text = txtSerial->text();
    const int value = IsSerialText(text) ? text.toInt(&ok, 16) : 0;
    if (!ok || value < 0 || value > 0xFFFF)
        throw Exception(QStringLiteral("'$%1' is not a valid integer value").arg(text));
    return value;
}

bool TSerialDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Only hexadecimal digits go in; every other character, backspace
    // included, is refused. Keys without text (arrows, delete) pass.
    if (watched == txtSerial && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Backspace)
            return true;
        // Shortcuts (Ctrl+V and the like) type nothing themselves; what they
        // bring in goes through the validator.
        if (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
            return QDialog::eventFilter(watched, event);
        const QString typed = key->text();
        if (typed.size() == 1 && typed.front().isPrint() && !IsHexDigit(typed.front()))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

std::optional<int> AskSerialNumber(QWidget *owner, TModule &)
{
    TSerialDialog dialog(owner);
    if (ExecModal(dialog) != QDialog::Accepted)
        return std::nullopt;
    return dialog.GetSerial();
}
