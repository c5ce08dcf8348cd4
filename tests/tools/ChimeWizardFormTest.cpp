// The chime tool against brindo-sim's chime on its own pseudo-terminal,
// listed by a scripted chime group; and the WAV reader over a table of
// damaged files.

#include "LiveControlTesting.h"

#include "bus/ChimeLink.h"
#include "bus/UsbPnP.h"
#include "models/XChime.h"
#include "support/SimChime.h"
#include "tools/ChimeWavFile.h"
#include "tools/ChimeWizardForm.h"
#include "tools/MemoryDebugDialog.h"

#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace chime_wizard_form_test {
namespace {

using livecontrol::TReportedErrors;

// The fake device list and the chime group must use the same vendor id; with two different values
// the group would be given devices of a vendor it was not built for.
constexpr std::uint16_t TestVendor = 0x1A2B;

// The USB devices present: chimes at the given ports.
class TPluggedChimes : public TUsbDeviceEnumerator
{
public:
    // The list is built anew from ports at each call, so a test plugs or unplugs a chime by
    // changing ports alone. The last field is derived from the port, so different ports also give
    // different values there.
    std::vector<TUsbSerialDevice> EnumerateDevices() override
    {
        std::vector<TUsbSerialDevice> devices;
        for (const QString &port : ports)
            devices.push_back({port, TestVendor, UsbChimeProductId, QStringLiteral("CH-") + port});
        return devices;
    }
    QStringList ports;
};

// Builds one RIFF chunk: four id bytes, the body size as 32 bits, the body, and a pad byte if
// needed. id must point to at least four characters.
QByteArray Chunk(const char *id, const QByteArray &body)
{
    QByteArray chunk(id, 4);
    const auto size = static_cast<std::uint32_t>(body.size());
    // The size goes out low byte first: 1001 is 0x3E9 and becomes E9 03 00 00.
    for (int i = 0; i < 4; ++i)
        chunk.append(static_cast<char>((size >> (8 * i)) & 0xFF));
    chunk += body;
    // Chunks start at even offsets, so an odd body gets one zero byte that the size field does not
    // count. "abc" has size 3 and takes 8 + 3 + 1 = 12 bytes.
    if (body.size() & 1)
        chunk.append('\0');
    return chunk;
}

// The form type is part of the outer body, so the RIFF size counts its four bytes as well as the
// chunks.
QByteArray Riff(const QByteArray &chunks)
{
    return Chunk("RIFF", QByteArray("WAVE") + chunks);
}

// Neighbouring bytes differ by 7 modulo 256, and two seeds below 256 give different bytes at each
// position. Shifted or swapped sounds therefore do not compare equal.
QByteArray Samples(int count, int seed)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes.append(static_cast<char>((i * 7 + seed) & 0xFF));
    return bytes;
}

// A WAV file as recorders write them: format, a LIST chunk of odd size,
// then the data.
QByteArray Wav(const QByteArray &samples)
{
    // The reader has to step over two chunks, and over the pad byte of the odd one, to reach the
    // samples. Taking the data from a fixed offset would fail here.
    const QByteArray format = QByteArray::fromHex("01000100401f0000401f00000100" "0800");
    return Riff(Chunk("fmt ", format) + Chunk("LIST", "INFOISFT\x05\0\0\0abcd\0") + Chunk("data", samples));
}

class ChimeTool : public ::testing::Test
{
protected:
    ChimeTool()
    {
        // Runs after the members are constructed, so the monitor and the group are built while the
        // port list is still empty; the port is there before a test creates its form.
        plugged->ports << chime.PortName();
    }

    // Returns the path to hand to AnswerFile. The QFile closes as it goes out of scope, so the
    // bytes are on disk before the form opens the file.
    QString File(const char *name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(QLatin1String(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // The form connected to the chime, its memory read.
    std::unique_ptr<TChimeWizardForm> Connected()
    {
        // The form must be shown first, because isVisible is false for the panels of a hidden
        // window and the wait below would run out. The check is an EXPECT since a function that
        // returns a value cannot use ASSERT.
        auto form = std::make_unique<TChimeWizardForm>(nullptr, group);
        form->show();
        QTest::mouseClick(form->btnNext, Qt::LeftButton);
        EXPECT_TRUE(sim::SpinUntil([&] { return form->pnlChime->isVisible(); }, 20000));
        return form;
    }
    // True when no transfer is running and the chime page is back. It can also hold just after a
    // click, before the transfer has begun, so callers first wait for a sign that it started.
    static bool Idle(TChimeWizardForm &form)
    {
        return form.pnlChime->isVisible() && !form.pnlTransferData->isVisible() && form.Chime() &&
               !form.Chime()->Transfer().Active;
    }
    static QStringList Lengths(TChimeWizardForm &form)
    {
        QStringList lengths;
        for (int i = 0; i < form.VT->topLevelItemCount(); ++i)
            lengths << form.VT->topLevelItem(i)->text(1);
        return lengths;
    }

    // The order of the next four members matters: the monitor is built from plugged and the group
    // from the monitor. Forms are locals of the tests, so they are gone before the group they use.
    sim::Chime chime;
    std::shared_ptr<TPluggedChimes> plugged = std::make_shared<TPluggedChimes>();
    std::shared_ptr<TUsbDeviceMonitor> monitor = std::make_shared<TUsbDeviceMonitor>(plugged, std::chrono::milliseconds(0));
    TUSBChimeGroup group{monitor, TestVendor};
    QTemporaryDir dir;
    TScriptedUiServices ui;
    TReportedErrors errors;
};

TEST_F(ChimeTool, AddSyncReadAndPlay)
{
    auto form = Connected();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Configurer le carillon"));
    EXPECT_FALSE(form->pnlConnect->isVisible());
    EXPECT_EQ(form->VT->topLevelItemCount(), 0);
    // An empty chime offers 1048576 - 1536 = 1047040 bytes.
    EXPECT_EQ(form->lblNumBytesLeft->text(), QString::number(1048576 - 1536));

    // Both lengths are odd, so a pad byte taken for a sample would show up as 1002 or 78 in the
    // list.
    const QByteArray first = Samples(1001, 1), second = Samples(77, 2);
    ui.AnswerFile(File("bell.wav", Wav(first)));
    QTest::mouseClick(form->btnAdd, Qt::LeftButton);
    ui.AnswerFile(File("gong.wav", Wav(second)));
    QTest::mouseClick(form->btnAdd, Qt::LeftButton);
    EXPECT_EQ(Lengths(*form), (QStringList{"1001", "77"}));
    EXPECT_EQ(form->VT->topLevelItem(0)->text(3), QStringLiteral("unused"));
    // 1045962: the label counts sample bytes only. The extra byte that placing a second sound
    // costs is not in this figure.
    const QString left = QString::number(1048576 - 1536 - 1001 - 77);
    EXPECT_EQ(form->lblNumBytesLeft->text(), left);

    QTest::mouseClick(form->btnSync, Qt::LeftButton);
    // Idle alone could be true before the first block is sent; a written block proves that the
    // sync ran.
    ASSERT_TRUE(sim::SpinUntil([&] { return chime.BlocksWritten > 0 && Idle(*form); }, 20000));
    EXPECT_EQ(chime.Clears, 1);
    QTest::mouseClick(form->btnGetMemory, Qt::LeftButton);
    // The list already shows the right lengths from before, so the read must be seen to start
    // before its end means anything.
    ASSERT_TRUE(sim::SpinUntil([&] { return form->pnlTransferData->isVisible(); }, 5000));
    ASSERT_TRUE(sim::SpinUntil([&] { return Idle(*form); }, 20000));
    EXPECT_EQ(Lengths(*form), (QStringList{"1001", "77"}));
    EXPECT_EQ(form->lblNumBytesLeft->text(), left);
    const TChimeSounds &sounds = form->Chime()->Sounds();
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(sounds.GetItem(1)->Data.data()), 77), second);

    // Play the second sound at level 2.
    form->VT->topLevelItem(1)->setSelected(true);
    QTest::mouseClick(form->btnPlay, Qt::LeftButton);
    ASSERT_TRUE(sim::SpinUntil([&] { return !chime.Played.empty(); }, 3000));
    EXPECT_EQ(chime.Played, std::vector<int>{1});
    EXPECT_TRUE(chime.Received().size() >= 3);
    // The play command is the last thing sent, so the tail leaves out the sync and read traffic
    // before it. The sound goes out as its index from zero, 1 for the second row.
    const sim::Bytes tail(chime.Received().end() - 3, chime.Received().end());
    EXPECT_EQ(tail, (sim::Bytes{0x03, 0x01, 0x02}));

    // Remove the first selected row.
    form->VT->clearSelection();
    // The played row is no longer selected, so this is the only row that Remove can act on.
    form->VT->topLevelItem(0)->setSelected(true);
    QTest::mouseClick(form->btnRemove, Qt::LeftButton);
    EXPECT_EQ(Lengths(*form), (QStringList{"77"}));
    EXPECT_TRUE(errors.Take().isEmpty());
    SaveScreenshot(*form, "chime-tool");
}

TEST_F(ChimeTool, RefusesWhatItCannotPlace)
{
    auto form = Connected();
    TChimeSounds &sounds = form->Chime()->Sounds();
    // A sound that takes every byte but what the layout needs.
    auto big = std::make_unique<TChimeSound>();
    // 1046940 bytes in one sound, which leaves 100.
    big->Data.assign(1048576 - 1536 - 100, 0x11);
    sounds.Add(std::move(big));
    // The sound was added behind the form's back, so the form has to be told to list it.
    form->ShowList();
    // 100 bytes are left; a second sound costs one byte more.
    ui.AnswerFile(File("full.wav", Wav(Samples(100, 3))));
    QTest::mouseClick(form->btnAdd, Qt::LeftButton);
    EXPECT_EQ(errors.Take(), QStringList{"Not enough space left on device for this sound"});
    EXPECT_EQ(sounds.GetCount(), 1);
    // 99 bytes and the one extra byte fill the 100 exactly. The errors were emptied by the Take
    // above, so the next Take sees this attempt only.
    ui.AnswerFile(File("fits.wav", Wav(Samples(99, 3))));
    QTest::mouseClick(form->btnAdd, Qt::LeftButton);
    EXPECT_TRUE(errors.Take().isEmpty());
    ASSERT_EQ(sounds.GetCount(), 2);
    // The check on adding and the encoder must agree on the limit, or a list could be accepted
    // that cannot be written.
    EXPECT_NO_THROW(form->Chime()->EncodeSounds()) << "what was accepted can be written";

    // The 32nd sound: no file is asked for.
    sounds.Clear();
    // Three bytes each, 93 in all, so space is plentiful and the number of sounds is the only
    // ground for refusal.
    for (int i = 0; i < 31; ++i)
        sounds.Add()->Data.assign(3, 0x22);
    form->ShowList();
    QTest::mouseClick(form->btnAdd, Qt::LeftButton);
    EXPECT_EQ(errors.Take(), QStringList{"Not enough sounds"});
    EXPECT_EQ(sounds.GetCount(), 31);

    // The memory map opens over the chime's whole image.
    bool shown = false;
    // Set before the click because the dialog is modal. The flag is needed too: if no dialog
    // opened, the checks in here would be skipped without a failure.
    OnNextModal<TMemoryDebugDialog>([&](TMemoryDebugDialog &viewer) {
        shown = true;
        EXPECT_EQ(viewer.Model()->rowCount(), TXChime::ImageSize);
        EXPECT_FALSE(viewer.actFullWrite->isEnabled());
        viewer.close();
    });
    QTest::mouseClick(form->btnMemoryMap, Qt::LeftButton);
    EXPECT_TRUE(shown);
}

TEST_F(ChimeTool, APortThatDoesNotOpenBringsTheConnectPageBack)
{
    // Replaced before the form is created, so this port is the one entry in its selection.
    plugged->ports = QStringList{dir.filePath(QStringLiteral("no-such-port"))};
    TChimeWizardForm form(nullptr, group);
    form.show();
    ASSERT_EQ(form.cbChimeSelection->count(), 1);
    QTest::mouseClick(form.btnNext, Qt::LeftButton);
    EXPECT_EQ(errors.Take().size(), 1);
    EXPECT_TRUE(form.pnlConnect->isVisible());
    EXPECT_FALSE(form.pnlChime->isVisible());
    EXPECT_FALSE(form.pnlTransferData->isVisible());
    EXPECT_EQ(form.Chime(), nullptr);

    // No chime plugged: nothing to open.
    plugged->ports.clear();
    // A second form on the same group, while the first still exists, lists what is plugged now.
    TChimeWizardForm empty(nullptr, group);
    empty.show();
    EXPECT_EQ(empty.cbChimeSelection->count(), 0);
    QTest::mouseClick(empty.btnNext, Qt::LeftButton);
    EXPECT_TRUE(empty.pnlConnect->isVisible());
    EXPECT_TRUE(errors.Take().isEmpty());
}

// WAV files and what the reader makes of them.
struct WavCase
{
    const char *Name;
    QByteArray File;
    // The most sample bytes the caller can take. The limit is inclusive and leaves out the pad
    // byte: 9 samples pass with 9 and fail with 8.
    qint64 Room;
    const char *Error; // nullptr: read
    QByteArray Samples;
};

TEST(ChimeWavFile, ReadsTheDataChunkOrRefuses)
{
    // The content of the format chunk plays no part in these results: filler bytes are accepted,
    // and one case is read without such a chunk.
    const QByteArray fmt = Chunk("fmt ", QByteArray(16, '\1'));
    const QByteArray data = Samples(9, 4);
    const QByteArray good = Riff(fmt + Chunk("data", data));
    // The RIFF size of good is 4 + 24 + 18 = 46. Adding 8 makes it claim 54 bytes where 46 follow
    // the header.
    QByteArray shortRiff = good;
    shortRiff[4] = static_cast<char>(shortRiff[4] + 8);
    // The header and "abc" add 11 bytes, and the RIFF size is raised by as much, from 28 to 39.
    // The outer size is then right, and only the data size of 0xFFFFFFF0 reaches past the end.
    QByteArray hugeData = Riff(fmt) + QByteArray("data\xF0\xFF\xFF\xFF", 8) + "abc";
    hugeData[4] = static_cast<char>(hugeData[4] + 11);
    const WavCase cases[] = {
        {"canonical", good, 100, nullptr, data},
        {"odd chunk before data", Riff(Chunk("LIST", "abc") + Chunk("data", data)), 100, nullptr, data},
        {"exactly the room", good, 9, nullptr, data},
        {"empty", {}, 100, "Not a WAV file", {}},
        {"eleven bytes", good.left(11), 100, "Not a WAV file", {}},
        {"RIFX", QByteArray("RIFX") + good.mid(4), 100, "Not a WAV file", {}},
        {"not WAVE", good.left(8) + "AVI " + good.mid(12), 100, "Not a WAV file", {}},
        {"riff size past the end", shortRiff, 100, "WAV file is damaged", {}},
        {"data past the end", good.left(good.size() - 3), 100, "WAV file is damaged", {}},
        {"data size of 4 GiB", hugeData, 1 << 20, "WAV file is damaged", {}},
        {"no data chunk", Riff(fmt), 100, "WAV file is damaged", {}},
        {"chunk header cut", Riff(fmt + "dat"), 100, "WAV file is damaged", {}},
        {"more than the room", good, 8, "Not enough space left on device for this sound", {}},
    };
    for (const WavCase &c : cases) {
        // QBuffer needs a byte array it may modify, and the case is const.
        QByteArray bytes = c.File;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        try {
            const QByteArray samples = ReadWavSamples(buffer, c.Room);
            EXPECT_EQ(c.Error, nullptr) << c.Name;
            EXPECT_EQ(samples, c.Samples) << c.Name;
        } catch (const Exception &e) {
            // A case that should have been read has no error text; "(read)" stands in for it, so
            // an unexpected refusal fails with the reader's message beside it.
            EXPECT_EQ(e.Message(), QString::fromLatin1(c.Error ? c.Error : "(read)")) << c.Name;
        }
    }
}

} // namespace
} // namespace chime_wizard_form_test
