/*
 * Copies a project's descriptive data into edit fields and back. The constructor builds the three
 * tabs and then calls FormCreate, which fills the fields. Closing goes through done():
 * FormCloseQuery checks the two port fields, and FormClose writes the fields to the project only
 * if both pass. Until then the project keeps its old values. FormCreate and FormClose list the
 * same fields in opposite directions, so a field added to one has to be added to the other.
 */
#include "app/dialogs/ProjectInfoDialog.h"

#include "app/project/Project.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Port 0 means "not set" and shows as an empty field. ValidPort turns an empty field back into 0,
// so opening and closing the dialog leaves an unset port unset.
QString PortText(qint32 port) { return port != 0 ? QString::number(port) : QString(); }

// Empty, or a whole number from 1 to 65535.
bool ValidPort(const QString &text, qint32 *port)
{
    // An empty field is valid and stores 0, although a typed "0" is refused below.
    if (text.isEmpty()) {
        *port = 0;
        return true;
    }
    bool ok = false;
    // toInt gives 0 for text that is not a number. The port is written even when the check fails,
    // so it counts only with a true result: "80" writes 80 and returns true, "70000" writes 70000
    // and returns false.
    const int value = text.toInt(&ok);
    *port = value;
    return ok && value >= 1 && value <= 65535;
}

// The label has no parent yet; it gets one when it is added to a tab's form layout.
QLabel *Heading(const QString &text)
{
    auto *label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

TProjectInfoDialog::TProjectInfoDialog(TProject &project, QWidget *owner) : QDialog(owner), m_project(project)
{
    setWindowTitle(tr("Informations concernant le projet"));
    // Clears the help button's bit alone and keeps the other window flags.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    PageControl = new QTabWidget(this);

    auto *general = new QWidget;
    auto *generalLayout = new QFormLayout(general);
    generalLayout->addRow(Heading(tr("Informations concernant le projet:")));
    lblModification = new QLabel;
    generalLayout->addRow(lblModification);
    txtProjectName = new QLineEdit;
    generalLayout->addRow(tr("Nom:"), txtProjectName);
    txtProjectComments = new QPlainTextEdit;
    generalLayout->addRow(tr("Commentaires:"), txtProjectComments);
    PageControl->addTab(general, tr("Général"));

    // Each entry pairs the address of a member pointer with a label, so one loop can create the
    // field, store it in its member and lay it out. The headings go by position: before entry 0
    // (the name), entry 1 (address to country, 1 to 4) and entry 5 (telephone onwards). The order
    // of the two lists below therefore matters, and inserting an entry shifts the headings.
    auto contactTab = [this](const QString &caption, std::initializer_list<std::pair<QLineEdit **, const char *>> fields) {
        auto *tab = new QWidget;
        auto *layout = new QFormLayout(tab);
        int index = 0;
        for (const auto &[field, label] : fields) {
            if (index == 0)
                layout->addRow(Heading(tr("Informations personnelles:")));
            else if (index == 1)
                layout->addRow(Heading(tr("Adresse:")));
            else if (index == 5)
                layout->addRow(Heading(tr("Personne de contact:")));
            *field = new QLineEdit;
            // QT_TR_NOOP only marks the labels for translation; the lookup happens here.
            layout->addRow(tr(label), *field);
            ++index;
        }
        PageControl->addTab(tab, caption);
    };
    contactTab(tr("Installateur"), {{&txtInstallerName, QT_TR_NOOP("Nom:")},
                                    {&txtInstallerAddress, QT_TR_NOOP("Adresse:")},
                                    {&txtInstallerCity, QT_TR_NOOP("Ville:")},
                                    {&txtInstallerZip, QT_TR_NOOP("Code postal")},
                                    {&txtInstallerCountry, QT_TR_NOOP("Pays:")},
                                    {&txtInstallerPhone, QT_TR_NOOP("Téléphone:")},
                                    {&txtInstallerFax, QT_TR_NOOP("Fax:")},
                                    {&txtInstallerEmail, QT_TR_NOOP("E-mail 1:")},
                                    {&txtInstallerEmail2, QT_TR_NOOP("E-mail 2:")}});
    contactTab(tr("Client:"), {{&txtCustName, QT_TR_NOOP("Nom:")},
                               {&txtCustAddress, QT_TR_NOOP("Adresse:")},
                               {&txtCustCity, QT_TR_NOOP("Ville:")},
                               {&txtCustZip, QT_TR_NOOP("Code postal")},
                               {&txtCustCountry, QT_TR_NOOP("Pays:")},
                               {&txtCustPhone, QT_TR_NOOP("Téléphone:")},
                               {&txtCustFax, QT_TR_NOOP("Fax:")},
                               {&txtCustEmail, QT_TR_NOOP("E-mail 1:")},
                               {&txtCustEmail2, QT_TR_NOOP("E-mail 2:")}});

    tabConnection = new QWidget;
    auto *connection = new QFormLayout(tabConnection);
    connection->addRow(Heading(tr("Connexion rapide")));
    connection->addRow(new QLabel(tr("Les données ci-dessous sera utilisée pour la Connexion Rapide.")));
    connection->addRow(Heading(tr("Connexion réseau:")));
    txtNetworkConnectionAddress = new QLineEdit;
    txtNetworkConnectionPort = new QLineEdit;
    connection->addRow(tr("Adresse IP:"), txtNetworkConnectionAddress);
    connection->addRow(tr("Porte:"), txtNetworkConnectionPort);
    connection->addRow(Heading(QStringLiteral("Domary")));
    txtDomaryConnectionAddress = new QLineEdit;
    txtDomaryConnectionPort = new QLineEdit;
    txtDomaryConnectionUsername = new QLineEdit;
    txtDomaryConnectionPassword = new QLineEdit;
    txtDomaryConnectionPassword->setEchoMode(QLineEdit::Password);
    btnShowPassword = new QPushButton(QStringLiteral("\u25C9"));
    btnShowPassword->setFlat(true);
    btnShowPassword->setToolTip(tr("Basculer/montrer mot de passe"));
    auto *password = new QHBoxLayout;
    password->addWidget(txtDomaryConnectionPassword);
    password->addWidget(btnShowPassword);
    connection->addRow(tr("Adresse IP:"), txtDomaryConnectionAddress);
    connection->addRow(tr("Porte:"), txtDomaryConnectionPort);
    connection->addRow(tr("Nom d'utilisateur:"), txtDomaryConnectionUsername);
    connection->addRow(tr("Mot de passe:"), password);
    PageControl->addTab(tabConnection, tr("Connexion"));

    btnClose = new QPushButton(tr("Fermer"));
    // As the default button it also answers Enter pressed in a line edit, which then checks,
    // stores and closes.
    btnClose->setDefault(true);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnShowPassword, &QPushButton::clicked, this, &TProjectInfoDialog::btnShowPasswordClick);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl);
    layout->addLayout(buttons);

    // Every field has to exist by now, since FormCreate writes to them without a null check.
    FormCreate();
    // The address field is on this page, so the page is made current before the field takes the
    // focus. The dialog thus opens on the connection tab, not on the first one.
    PageControl->setCurrentWidget(tabConnection);
    txtNetworkConnectionAddress->setFocus();
}

void TProjectInfoDialog::FormCreate()
{
    txtProjectName->setText(m_project.GetName());
    txtProjectComments->setPlainText(m_project.GetComments());
    const QString modified = m_project.GetDateModified();
    // Without a modification date the whole line stays empty, the version included.
    lblModification->setText(modified.isEmpty() ? QString()
                                                : tr("Last modified on %1, with Tarnwell %2").arg(modified, m_project.GetVersion()));
    const TCustomer &i = m_project.Installer();
    const TCustomer &c = m_project.Customer();
    // Pairs each field with its own text, so the order is free here, unlike in the tab lists.
    const std::pair<QLineEdit *, QString> texts[] = {
        {txtInstallerName, i.Name}, {txtInstallerAddress, i.Address}, {txtInstallerCity, i.City},
        {txtInstallerZip, i.Zip}, {txtInstallerPhone, i.Phone}, {txtInstallerFax, i.Fax},
        {txtInstallerEmail, i.Email}, {txtInstallerEmail2, i.Email2}, {txtInstallerCountry, i.Country},
        {txtCustName, c.Name}, {txtCustAddress, c.Address}, {txtCustCity, c.City}, {txtCustZip, c.Zip},
        {txtCustPhone, c.Phone}, {txtCustFax, c.Fax}, {txtCustEmail, c.Email}, {txtCustEmail2, c.Email2},
        {txtCustCountry, c.Country}};
    for (const auto &[field, text] : texts)
        field->setText(text);
    const TConnection &n = m_project.Connection();
    txtNetworkConnectionAddress->setText(n.NetworkHost);
    txtNetworkConnectionPort->setText(PortText(n.NetworkPort));
    txtDomaryConnectionAddress->setText(n.DomaryHost);
    txtDomaryConnectionPort->setText(PortText(n.DomaryPort));
    txtDomaryConnectionUsername->setText(n.DomaryUsername);
    txtDomaryConnectionPassword->setText(n.DomaryPassword);
}

bool TProjectInfoDialog::FormCloseQuery()
{
    qint32 port = 0;
    // Stops at the first bad port, the network one before the other. The value itself is not used
    // here.
    for (QLineEdit *field : {txtNetworkConnectionPort, txtDomaryConnectionPort})
        if (!ValidPort(field->text(), &port)) {
            // The user may be closing from another tab, so the faulty field is brought into view
            // before it gets the focus.
            PageControl->setCurrentWidget(tabConnection);
            field->setFocus();
            return false;
        }
    return true;
}

void TProjectInfoDialog::FormClose()
{
    m_project.SetName(txtProjectName->text());
    m_project.SetComments(txtProjectComments->toPlainText());
    TCustomer &i = m_project.Installer();
    TCustomer &c = m_project.Customer();
    // The pointers lead into the records obtained above, so the loop below changes them directly.
    // The texts are stored as typed, without trimming.
    const std::pair<QString *, QLineEdit *> texts[] = {
        {&i.Name, txtInstallerName}, {&i.Address, txtInstallerAddress}, {&i.City, txtInstallerCity},
        {&i.Zip, txtInstallerZip}, {&i.Phone, txtInstallerPhone}, {&i.Fax, txtInstallerFax},
        {&i.Email, txtInstallerEmail}, {&i.Email2, txtInstallerEmail2}, {&i.Country, txtInstallerCountry},
        {&c.Name, txtCustName}, {&c.Address, txtCustAddress}, {&c.City, txtCustCity}, {&c.Zip, txtCustZip},
        {&c.Phone, txtCustPhone}, {&c.Fax, txtCustFax}, {&c.Email, txtCustEmail}, {&c.Email2, txtCustEmail2},
        {&c.Country, txtCustCountry}};
    for (const auto &[value, field] : texts)
        *value = field->text();
    TConnection &n = m_project.Connection();
    n.NetworkHost = txtNetworkConnectionAddress->text();
    // The result can be ignored, because done() calls FormClose only after FormCloseQuery has
    // accepted the same text. An empty field stores 0.
    ValidPort(txtNetworkConnectionPort->text(), &n.NetworkPort);
    n.DomaryHost = txtDomaryConnectionAddress->text();
    ValidPort(txtDomaryConnectionPort->text(), &n.DomaryPort);
    n.DomaryUsername = txtDomaryConnectionUsername->text();
    n.DomaryPassword = txtDomaryConnectionPassword->text();
}

void TProjectInfoDialog::done(int result)
{
    // QDialog's accept() and reject() both end in done(), so Escape and the close box are checked
    // here too. Returning without the base call leaves the dialog open and the project unchanged.
    if (!FormCloseQuery())
        return;
    // Stored before the base call, which emits finished() and ends exec(); whoever reacts to those
    // finds the new values in the project.
    FormClose();
    QDialog::done(result);
}

void TProjectInfoDialog::btnShowPasswordClick()
{
    // The echo mode itself is the state that is toggled, so no flag is needed. It affects the
    // display only: text() returns the password in both modes.
    txtDomaryConnectionPassword->setEchoMode(txtDomaryConnectionPassword->echoMode() == QLineEdit::Password
                                                 ? QLineEdit::Normal
                                                 : QLineEdit::Password);
}
