// The project information dialog driven as a person would: typing, closing
// with the button or the close box.

#include "ProjectTesting.h"
#include "app/dialogs/ProjectInfoDialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

namespace project_info_dialog_test {
namespace {

namespace {

// Every test gets its own project, and the dialogs work on it directly, so what a dialog stores
// can be read from the project afterwards. Fill is left to the tests that need data.
class ProjectInfoDialogTest : public ProjectTest
{
protected:
    // The contacts and connection of a typical project.
    void Fill()
    {
        // The values are positional and follow the order of the fields, so inserting a field into
        // the type would shift them without an error. The two e-mail addresses differ so that a
        // mix-up between the fields shows.
        project.Customer() = {QStringLiteral("Dupont"), QStringLiteral("1 rue Haute"), QStringLiteral("Liège"), QStringLiteral("041"),
                              QStringLiteral("042"), QStringLiteral("d@x.be"), QStringLiteral("e@x.be"), QStringLiteral("4000"),
                              QStringLiteral("BE")};
        project.Installer() = {QStringLiteral("Pose & Cie"), {}, QStringLiteral("Namur"), {}, {}, {}, {}, {}, {}};
        project.Connection().DomaryHost = QStringLiteral("domary.local");
        project.Connection().DomaryUsername = QStringLiteral("admin");
        project.Connection().DomaryPassword = QStringLiteral("s3cret-pass");
        project.Connection().NetworkHost = QStringLiteral("10.0.0.9");
        // DomaryPort keeps its default of 0, which the dialog shows as an empty field; clearing a
        // port field stores 0 in turn.
        project.Connection().NetworkPort = 8445;
    }

    TProject project;
};

TEST_F(ProjectInfoDialogTest, ShowsTheProjectAndStoresEveryEditOnClose)
{
    Fill();
    TProjectInfoDialog dialog(project);
    dialog.show();

    EXPECT_EQ(dialog.PageControl->currentWidget(), dialog.tabConnection);
    EXPECT_EQ(dialog.focusWidget(), dialog.txtNetworkConnectionAddress);
    EXPECT_EQ(dialog.txtNetworkConnectionPort->text(), QStringLiteral("8445"));
    EXPECT_EQ(dialog.txtDomaryConnectionPort->text(), QString());
    EXPECT_EQ(dialog.txtCustCity->text(), QStringLiteral("Liège"));
    EXPECT_EQ(dialog.txtInstallerName->text(), QStringLiteral("Pose & Cie"));
    // This project has never been saved, so there is no modification to report.
    EXPECT_TRUE(dialog.lblModification->text().isEmpty());

    EXPECT_EQ(dialog.txtDomaryConnectionPassword->echoMode(), QLineEdit::Password);
    // The button toggles: one click shows the password, the next hides it again.
    dialog.btnShowPassword->click();
    EXPECT_EQ(dialog.txtDomaryConnectionPassword->echoMode(), QLineEdit::Normal);
    dialog.btnShowPassword->click();
    EXPECT_EQ(dialog.txtDomaryConnectionPassword->echoMode(), QLineEdit::Password);

    dialog.txtCustEmail2->setText(QStringLiteral("f@x.be"));
    dialog.txtProjectComments->setPlainText(QStringLiteral("Deux\nlignes"));
    dialog.txtNetworkConnectionPort->clear();
    dialog.txtDomaryConnectionPort->setText(QStringLiteral("65535"));
    dialog.close(); // the close box
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(project.Customer().Email2, QStringLiteral("f@x.be"));
    // The other address must be untouched, which fails if both edits were tied to one field.
    EXPECT_EQ(project.Customer().Email, QStringLiteral("d@x.be"));
    EXPECT_EQ(project.GetComments(), QStringLiteral("Deux\nlignes"));
    EXPECT_EQ(project.Connection().NetworkPort, 0);
    EXPECT_EQ(project.Connection().DomaryPort, 65535);
}

TEST_F(ProjectInfoDialogTest, ABadPortKeepsTheDialogOpenOnItsField)
{
    // Zero lies just below the accepted range, 65536 just above the largest port, 65535, and 80a
    // only begins like a number.
    for (const char *bad : {"0", "65536", "80a"}) {
        for (bool network : {true, false}) {
            // The project outlives each round, and the round before ended by storing port 1.
            // Without this reset the check for port 0 would fail.
            project.Connection() = {};
            TProjectInfoDialog dialog(project);
            dialog.show();

            QLineEdit *field = network ? dialog.txtNetworkConnectionPort : dialog.txtDomaryConnectionPort;
            field->setText(QString::fromLatin1(bad));
            dialog.PageControl->setCurrentIndex(0);
            dialog.btnClose->click();
            EXPECT_TRUE(dialog.isVisible()) << bad;
            EXPECT_EQ(dialog.PageControl->currentWidget(), dialog.tabConnection) << bad;
            EXPECT_EQ(dialog.focusWidget(), field) << bad;
            // A refused close stores nothing; the values reach the project only when the fields
            // are accepted.
            EXPECT_EQ(project.Connection().NetworkPort, 0);
            // Port 1 is the lowest valid value, so the same dialog can now close and report
            // acceptance.
            field->setText(QStringLiteral("1"));
            dialog.btnClose->click();
            EXPECT_FALSE(dialog.isVisible());
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
        }
    }
}

TEST_F(ProjectInfoDialogTest, TheModificationLineNamesDateAndVersion)
{
    project.SetFileName(Path(QStringLiteral("m.tnp")));
    // Saving sets the date the label shows, so it has to come before the dialog is built.
    ASSERT_TRUE(project.SaveToFile());
    TProjectInfoDialog dialog(project);
    EXPECT_EQ(dialog.lblModification->text(),
              QStringLiteral("Last modified on %1, with Tarnwell %2").arg(project.GetDateModified(), project.GetVersion()));
    // Without this check the comparison above would also pass with an empty date on both sides.
    EXPECT_FALSE(project.GetDateModified().isEmpty());
    // Pictures are made only when the environment variable names a folder, so an ordinary run
    // writes none. A second dialog is needed because the first was built before Fill and shows the
    // empty fields.
    if (const QByteArray folder = qgetenv("TARNWELL_SCREENSHOTS"); !folder.isEmpty()) {
        Fill();
        TProjectInfoDialog shown(project);
        shown.show();

        shown.grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/project-info-connexion.png"));
        shown.PageControl->setCurrentIndex(1);
        shown.grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/project-info-installateur.png"));
    }
}

} // namespace

} // namespace
} // namespace project_info_dialog_test
