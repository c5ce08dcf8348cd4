#pragma once

// What the dialog tests share: the simulated installation behind a real
// pseudo-terminal and the serial transport, a model of known memory size
// whose configuration is its image, a modal call with a watchdog, and the
// screenshots taken under xvfb-run.

#include "core/EngineModel.h"

#include "bus/BusWrapper.h"
#include "bus/SerialBus.h"
#include "support/BrindoSim.h"
#include "support/QStringPrinter.h"
#include "support/ScriptedUiServices.h"
#include "support/SimWires.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QDir>
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QGuiApplication>
#include <QScreen>
#include <QLineEdit>
#include <QPixmap>
#include <QTest>
#include <QTimer>
#include <functional>
#include <optional>
#include <utility>
#include <gtest/gtest.h>
#include <memory>

// A model whose configuration is its memory: decoding copies the image into
// Config, encoding writes Config back into the image.
class TConfigModule : public TEngineTestModule
{
public:
    TConfigModule(TModuleType type, int memorySize, std::uint8_t address) : TEngineTestModule(type, memorySize)
    {
        SetMainAddress(address);
        Config.assign(static_cast<size_t>(memorySize), 0xFF);
    }

    void DecodeMemory(int build) override
    {
        TEngineTestModule::DecodeMemory(build);
        const auto &image = Memory().GetMemory();
        Config.assign(image.begin(), image.end());
    }
    void EncodeMemory(int) override
    {
        for (int a = 0; a < static_cast<int>(Config.size()); ++a)
            Memory().SetByte(a, Config[static_cast<size_t>(a)]);
    }
    void AfterLoad() override
    {
        ++AfterLoads;
        TEngineTestModule::AfterLoad();
    }

    sim::Bytes Config;
    int AfterLoads = 0;
};

inline sim::Bytes SimPattern(int size, int seed)
{
    sim::Bytes bytes;
    for (int a = 0; a < size; ++a)
        bytes.push_back(static_cast<std::uint8_t>((a * 37 + seed * 11 + (a >> 4)) & 0xFF));
    return bytes;
}

// The installation on the far end of a pseudo-terminal.
class TPtyInstallation
{
public:
    sim::Module &AddModule(TModuleType type, std::uint8_t address, int memorySize)
    {
        sim::Module m;
        m.type = static_cast<std::uint8_t>(type + 1);
        m.serial = static_cast<std::uint16_t>(0x1000 + address);
        m.build = static_cast<std::uint16_t>(0x1400 + type);
        m.addresses = {address};
        m.memory = SimPattern(memorySize, address);
        return installation.AddModule(std::move(m));
    }

    // A serial transport to the installation over a fresh pseudo-terminal.
    std::unique_ptr<TSerialBus> NewBus()
    {
        wire = std::make_unique<sim::PtyWire>(installation);
        EXPECT_TRUE(wire->IsOpen()) << wire->Error().toStdString();
        auto serial = std::make_unique<TSerialBus>();
        serial->SetPort(wire->PortName());
        serial->SetDefaultDelay(1);
        return serial;
    }

    void Connect(TBrindo &engine)
    {
        engine.BusWrapper().SetBus(NewBus());
        ASSERT_TRUE(sim::SpinUntil([&] { return engine.GetOnline(); }, 15000));
    }

    // The first memory command frame of each module address, in the order
    // they reached the installation.
    std::vector<int> MemoryRequestOrder() const
    {
        std::vector<int> order;
        for (const sim::LoggedFrame &f : installation.Received())
            if (!f.frame.rtr && !f.frame.data.empty() && std::find(order.begin(), order.end(), f.frame.address) == order.end())
                order.push_back(f.frame.address);
        return order;
    }

    // Frames to Address with one of Commands, as (command, memory address).
    std::vector<std::pair<int, int>> Requests(std::uint8_t address, std::initializer_list<int> commands) const
    {
        std::vector<std::pair<int, int>> requests;
        for (const sim::LoggedFrame &f : installation.Received()) {
            const auto &d = f.frame.data;
            if (f.frame.address != address || d.empty() || std::find(commands.begin(), commands.end(), d[0]) == commands.end())
                continue;
            requests.emplace_back(d[0], d.size() >= 3 ? d[1] * 256 + d[2] : -1);
        }
        return requests;
    }

    size_t FramesTo(std::uint8_t address) const
    {
        return static_cast<size_t>(std::count_if(installation.Received().begin(), installation.Received().end(),
                                                 [address](const sim::LoggedFrame &f) { return f.frame.address == address; }));
    }

    sim::Installation installation;
    std::unique_ptr<sim::PtyWire> wire;
};

// The dialog's modal call; a dialog still open after TimeoutMs fails the
// test and is closed with -1.
inline int ExecWithin(QDialog &dialog, int timeoutMs = 20000)
{
    bool timedOut = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, &dialog, [&] {
        timedOut = true;
        dialog.done(-1);
    });
    watchdog.start(timeoutMs);
    const int result = dialog.exec();
    EXPECT_FALSE(timedOut) << "the dialog did not close by itself";
    return result;
}

// Saves a picture of Widget as NAME.png into $TARNWELL_SCREENSHOTS when that
// is set (xvfb-run -a env TARNWELL_SCREENSHOTS=/tmp/shots test_app ...).
inline void SaveScreenshot(QWidget &widget, const char *name)
{
    const QByteArray dir = qgetenv("TARNWELL_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    widget.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QLatin1String(name) + QStringLiteral(".png")));
}

// Saves a picture of the whole screen (a box over its window, as a person
// sees them) as NAME.png into $TARNWELL_SCREENSHOTS when that is set.
inline void SaveScreenScreenshot(const char *name)
{
    const QByteArray dir = qgetenv("TARNWELL_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    screen->grabWindow(0).save(QDir(QString::fromLocal8Bit(dir)).filePath(QLatin1String(name) + QStringLiteral(".png")));
}

// Waits (from the event loop) for the next message box the program's own UI
// services show, saves the screen once it is painted, then presses its first
// button. For screenshots only: tests check texts through scripted answers.
inline void ScreenshotNextBox(const char *name)
{
    auto *poll = new QTimer;
    poll->setInterval(50);
    QObject::connect(poll, &QTimer::timeout, [poll, name] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        poll->stop();
        poll->deleteLater();
        QTimer::singleShot(300, box, [box, name] {
            SaveScreenScreenshot(name);
            if (!box->buttons().isEmpty())
                box->buttons().front()->click();
        });
    });
    poll->start();
}

// Runs Action while the first message box is open, then lets the scripted
// services answer it and every box after it.
class TActionWhilePrompting final : public TUiServices
{
public:
    TActionWhilePrompting(TScriptedUiServices &script, std::function<void()> action)
        : m_script(script), m_action(std::move(action)), m_previous(SetUiServices(this))
    {
    }
    ~TActionWhilePrompting() override { SetUiServices(m_previous); }

    int ShowMessageBox(const TMessageBox &box) override
    {
        if (auto action = std::exchange(m_action, nullptr))
            action();
        return m_script.ShowMessageBox(box);
    }
    QString InputText(const QString &caption, const QString &prompt) override
    {
        return m_script.InputText(caption, prompt);
    }
    QString InputPassword(const QString &caption, const QString &prompt) override
    {
        return m_script.InputPassword(caption, prompt);
    }
    QString ChooseFile(const TFileDialogRequest &request) override { return m_script.ChooseFile(request); }

private:
    TScriptedUiServices &m_script;
    std::function<void()> m_action;
    TUiServices *m_previous;
};

// Calls OnShown with every dialog of type T that is shown while it lives.
template <typename T>
class TShownWatcher : public QObject
{
public:
    explicit TShownWatcher(std::function<void(T &dialog)> onShown) : m_onShown(std::move(onShown))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~TShownWatcher() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (auto *dialog = qobject_cast<T *>(watched))
                m_onShown(*dialog);
        return false;
    }

private:
    std::function<void(T &)> m_onShown;
};

// Runs Fill on the next modal dialog of type T once it is shown; a dialog
// that never comes fails the test after five seconds.
template <typename T>
void OnNextModal(std::function<void(T &)> fill)
{
    auto *poll = new QTimer;
    poll->setInterval(20);
    auto ticks = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, fill, ticks] {
        auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) {
            if (++*ticks > 250) {
                poll->stop();
                poll->deleteLater();
                ADD_FAILURE() << "no dialog came";
            }
            return;
        }
        poll->stop();
        poll->deleteLater();
        fill(*dialog);
    });
    poll->start();
}

template <typename T>
T *Child(QWidget &parent, const char *name)
{
    T *child = parent.findChild<T *>(QLatin1String(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// What a person does in the in-place editor open in View: types Text over
// its whole text and presses Enter. Gives what the editor held before Enter;
// nothing when no editor is open.
inline std::optional<QString> TypeOverItemEditor(QAbstractItemView &view, const QString &text)
{
    QLineEdit *editor = nullptr;
    for (QLineEdit *open : view.viewport()->findChildren<QLineEdit *>())
        if (open->isVisible())
            editor = open;
    if (!editor)
        return std::nullopt;
    editor->selectAll();
    QTest::keyClicks(editor, text);
    const QString held = editor->text();
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the delegate commits from a queued call
    return held;
}
