// The home-controller discovery against controllers answering on 127.0.0.1.

#include "DialogTesting.h"
#include "UdpResponder.h"

#include "tools/DomaryDiscovery.h"
#include "tools/DomaryDiscoveryDialog.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QNetworkDatagram>
#include <QPushButton>
#include <QTreeView>
#include <QUdpSocket>
#include <QUrl>

namespace domary_discovery_dialog_test {
namespace {

namespace {

// An answer of Size bytes whose bytes 8-11 are the version.
QByteArray Answer(int size, std::initializer_list<int> version)
{
    // Zero-filled, so bytes 0-7 and whatever follows the version stay zero. Answer(16, {2, 10, 0,
    // 250}) holds 02 0A 00 FA in bytes 8-11.
    QByteArray answer(size, '\0');
    int at = 8;
    // Parts that no longer fit are dropped instead of growing the array, and the cast keeps the
    // bit pattern, so 250 goes in as 0xFA even where char is signed.
    for (int part : version)
        if (at < size)
            answer[at++] = static_cast<char>(part);
    return answer;
}

void Settle()
{
    // The condition never holds, so the wait runs to its full limit and late answers are handled
    // before the rows are counted.
    sim::SpinUntil([] { return false; }, 150);
}

void DoubleClick(QTreeView &tree, const QModelIndex &index)
{
    // visualRect works in viewport coordinates, which is why the events below go to the viewport
    // and not to the tree. The row must already be laid out, or the rectangle is empty.
    const QPoint at = tree.visualRect(index).center();
    const QPointF global = tree.viewport()->mapToGlobal(QPointF(at));
    // A directly sent double click brings no press with it, so the whole sequence of a real one is
    // played: press, release, double click, release.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                    QEvent::MouseButtonRelease}) {
        // A release reports the left button as the one that changed but no longer as held, hence
        // the two different button arguments.
        QMouseEvent event(type, QPointF(at), global, Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree.viewport(), &event);
    }
}

TEST(DomaryDiscovery, RequestDestinationsAndVersionText)
{
    // Eight bytes, of which just those at offsets 4 and 5 are not zero.
    EXPECT_EQ(DomaryDiscoveryRequest(), QByteArray::fromHex("0000000044590000"));
    const std::pair<const char *, QStringList> cases[] = {
        {"192.168.1.20",
         {"255.255.255.255", "192.168.255.255", "192.31.255.255", "192.255.255.255", "10.1.255.255", "192.168.255.255"}},
        {"10.20.30.40",
         {"255.255.255.255", "10.20.255.255", "10.31.255.255", "10.255.255.255", "10.1.255.255", "192.168.255.255"}},
        {"", {"255.255.255.255"}},
        {"fe80::1", {"255.255.255.255"}},
        {"10.20.30", {"255.255.255.255"}},
        {"10.20.30.400", {"255.255.255.255"}},
    };
    for (const auto &[local, expected] : cases) {
        SCOPED_TRACE(local);
        EXPECT_EQ(DomaryDiscoveryDestinations(QString::fromLatin1(local)), expected);
    }
    // The length decides: 16 bytes give a text, 15 and 17 give an empty one although they carry
    // the same version bytes. The 250 shows that the bytes are read unsigned.
    EXPECT_EQ(DomaryAnswerVersion(Answer(16, {2, 10, 0, 250})), "Domary v2.10.0.250");
    EXPECT_EQ(DomaryAnswerVersion(Answer(15, {2, 10, 0, 250})), "");
    EXPECT_EQ(DomaryAnswerVersion(Answer(17, {2, 10, 0, 250})), "");
}

TEST(DomaryDiscovery, SixteenByteAnswersAddOneRowPerSenderAndRefreshStartsAfresh)
{
    TUdpResponder controller;
    controller.answers = {Answer(15, {9, 9, 9, 9}), Answer(17, {9, 9, 9, 9}), Answer(16, {1, 2, 3, 250}),
                          Answer(16, {4, 4, 4, 4})};
    TDomaryDiscoveryDialog dialog(nullptr, controller.Destinations());
    dialog.show();
    auto *rows = Child<QTreeView>(dialog, "VTS");
    auto *ok = Child<QPushButton>(dialog, "btnOK");
    auto *open = Child<QPushButton>(dialog, "btnOpen");
    ASSERT_TRUE(sim::SpinUntil([&] { return rows->model()->rowCount() > 0; }, 3000));
    // Without this pause the count of one could be taken before the fourth answer had arrived.
    Settle();
    EXPECT_EQ(dialog.windowTitle(), "Rechercher serveurs Domary");
    ASSERT_EQ(rows->model()->rowCount(), 1);
    EXPECT_EQ(rows->model()->headerData(0, Qt::Horizontal).toString(), "Hôté");
    EXPECT_EQ(rows->model()->headerData(1, Qt::Horizontal).toString(), "Version");
    EXPECT_EQ(rows->model()->index(0, 0).data().toString(), "127.0.0.1");
    EXPECT_EQ(rows->model()->index(0, 1).data().toString(), "Domary v1.2.3.250");
    EXPECT_EQ(controller.requests, QList<QByteArray>{DomaryDiscoveryRequest()});
    // A found controller is not selected by itself; both buttons wait for a current row.
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_FALSE(open->isEnabled());
    rows->setCurrentIndex(rows->model()->index(0, 0));
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_TRUE(open->isEnabled());
    EXPECT_EQ(dialog.GetSelectedHost(), "127.0.0.1");
    SaveScreenshot(dialog, "domary-discovery");

    // Set before the click, because the click starts the pass that fetches these answers.
    controller.answers = {Answer(16, {5, 6, 7, 8})};
    Child<QPushButton>(dialog, "btnRefresh")->click();
    // Checked before events are processed again, so no new answer can have filled the list yet.
    EXPECT_EQ(rows->model()->rowCount(), 0) << "a new pass clears the list";
    EXPECT_FALSE(ok->isEnabled());
    ASSERT_TRUE(sim::SpinUntil([&] { return rows->model()->rowCount() > 0; }, 3000));
    EXPECT_EQ(rows->model()->index(0, 1).data().toString(), "Domary v5.6.7.8") << "the address may answer again";
    // The responder keeps the requests of both passes, so two means one request per pass.
    EXPECT_EQ(controller.requests.size(), 2);
}

TEST(DomaryDiscovery, NoAnswerLeavesOkOffAndTheHostOnTheLoopback)
{
    TUdpResponder silent;
    TDomaryDiscoveryDialog dialog(nullptr, silent.Destinations());
    dialog.show();
    // Waiting for the request proves that the dialog did ask; an empty list would otherwise also
    // pass if nothing had been sent.
    ASSERT_TRUE(sim::SpinUntil([&] { return !silent.requests.isEmpty(); }, 3000));
    Settle();
    EXPECT_EQ(Child<QTreeView>(dialog, "VTS")->model()->rowCount(), 0);
    EXPECT_FALSE(Child<QPushButton>(dialog, "btnOK")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(dialog, "btnOpen")->isEnabled());
    // With no row to choose from, the host falls back to the loopback address.
    EXPECT_EQ(dialog.GetSelectedHost(), "127.0.0.1");
    Child<QPushButton>(dialog, "btnCancel")->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// Takes the links the dialog hands to the system's default handler.
class TUrlCatcher : public QObject
{
    Q_OBJECT

public:
    // Collects each link, so a page opened twice would show as two entries.
    QList<QUrl> urls;

public slots:
    // Has to be a slot, since QDesktopServices calls the handler by its method name through the
    // meta-object.
    void Open(const QUrl &url) { urls << url; }
};

TEST(DomaryDiscovery, OpenShowsTheControllersPageAndADoubleClickTakesTheRow)
{
    TUdpResponder controller;
    controller.answers = {Answer(16, {1, 0, 0, 0})};
    TUrlCatcher catcher;
    // The handler is registered for the whole process and refers to a local object, so it must be
    // taken out again before the test ends.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "Open");
    TDomaryDiscoveryDialog dialog(nullptr, controller.Destinations());
    dialog.show();
    auto *rows = Child<QTreeView>(dialog, "VTS");
    ASSERT_TRUE(sim::SpinUntil([&] { return rows->model()->rowCount() > 0; }, 3000));
    rows->setCurrentIndex(rows->model()->index(0, 0));
    Child<QPushButton>(dialog, "btnOpen")->click();
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    EXPECT_EQ(catcher.urls, QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1"))});
    EXPECT_TRUE(dialog.isVisible()) << "opening the page leaves the dialog open";
    // The click lands in the version column, so the row is taken wherever it is hit, not just on
    // the host.
    DoubleClick(*rows, rows->model()->index(0, 1));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetSelectedHost(), "127.0.0.1");
}

} // namespace

} // namespace
} // namespace domary_discovery_dialog_test

#include "DomaryDiscoveryDialogTest.moc"
