/*
 * Opens a module's editor over many memory images, accepts it unedited and reports the bytes that
 * changed. CheckEditorRow takes the builds from BuildsOf and the images from ImagesOf and hands
 * the pairs to EditorKeepsImage, which loads an image into a fresh module, lets OpenAndAccept
 * drive the modal form and compares the memory before and after. The image has to go through a
 * load and save before the editor opens, or the model's own rewriting would count against the
 * editor. While the form runs, a recorder stands in for the UI services, and a recorded message
 * fails the image.
 */
#include "EditorImageTesting.h"

#include "app/DialogTesting.h"

#include "app/dialogs/ConfigForms.h"
#include "app/services/UiServices.h"
#include "core/Module.h"
#include "core/ModuleFactory.h"
#include "core/ModuleInfo.h"
#include "editors/ConfigForm.h"
#include "models/ModelRegistry.h"

#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <random>
#include <sstream>

namespace editor_images {

namespace {

// A module type's name ("XBT8").
std::string NameOf(TModuleType type)
{
    return ModuleInfos[type].GetName().toStdString();
}

// A build for a type whose layout never changed.
constexpr int SingleLayoutBuild = 0x1A00;

// Records every message box and answers it with its first button; the
// other questions are cancelled and recorded as well.
class TRecordingUiServices final : public TUiServices
{
public:
    // SetUiServices hands back the service it replaces; the destructor puts that one back, so
    // nested recorders must end in reverse order.
    TRecordingUiServices() : m_previous(SetUiServices(this)) {}
    ~TRecordingUiServices() override { SetUiServices(m_previous); }
    // A copy would restore the previous service a second time, while the original is still
    // recording.
    TRecordingUiServices(const TRecordingUiServices &) = delete;
    TRecordingUiServices &operator=(const TRecordingUiServices &) = delete;

    int ShowMessageBox(const TMessageBox &box) override
    {
        Messages << box.Caption + QStringLiteral(": ") + box.Text;
        // With buttons Yes and No the answer is Yes; a box that lists no buttons is answered mrOk.
        return box.Buttons.empty() ? int(mrOk) : box.Buttons.front().Result;
    }
    QString InputText(const QString &caption, const QString &prompt) override
    {
        Messages << QStringLiteral("input box ") + caption + QStringLiteral(": ") + prompt;
        return {};
    }
    QString InputPassword(const QString &caption, const QString &prompt) override
    {
        Messages << QStringLiteral("password box ") + caption + QStringLiteral(": ") + prompt;
        return {};
    }
    QString ChooseFile(const TFileDialogRequest &request) override
    {
        Messages << QStringLiteral("file dialog ") + request.Title;
        return {};
    }

    QStringList Messages;

private:
    TUiServices *m_previous;
};

Bytes Filled(size_t size, std::uint8_t value)
{
    return Bytes(size, value);
}

// The seed fixes the sequence, so a failing "random 3" comes back with the same bytes on the next
// run. The distribution draws int because the standard does not allow a byte type there.
Bytes RandomBytes(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    Bytes bytes(size);
    for (std::uint8_t &b : bytes)
        b = static_cast<std::uint8_t>(byte(random));
    return bytes;
}

// The range is half open: First 10 and Count 2 cover offsets 10 and 11. The reason is written only
// when the result is true.
bool Normalised(const TEditorRow &row, size_t offset, std::string &reason)
{
    for (const TNormalisation &n : row.Normalisations)
        if (static_cast<int>(offset) >= n.First && static_cast<int>(offset) < n.First + n.Count) {
            reason = n.Reason;
            return true;
        }
    return false;
}

std::string Hex2(std::uint8_t value)
{
    static const char digits[] = "0123456789ABCDEF";
    // The high nibble comes first: 0xA5 gives "A5".
    return {digits[value >> 4], digits[value & 15]};
}

} // namespace

std::vector<int> BuildsOf(const TEditorRow &row)
{
    std::vector<int> candidates = row.Builds;
    if (candidates.empty()) {
        const TBuildLayouts layouts = TModelClasses::LayoutsOf(row.Type);
        const int newest = layouts.empty() ? 0 : layouts.back().FirstBuild;
        // With a newest layout starting at 5000 the candidates are 5000 and 4999, so both sides of
        // the layout change are run.
        if (newest > 0)
            candidates = {newest, newest - 1};
        else
            candidates = {SingleLayoutBuild};
    }
    std::vector<int> builds;
    // A build without a form class is dropped, even one the row names, so the result can be empty;
    // CheckEditorRow asserts that it is not.
    for (int build : candidates)
        if (ConfigFormClassFor(row.Type, build))
            builds.push_back(build);
    return builds;
}

std::vector<TEditorImage> ImagesOf(const TEditorRow &row, TModule &module)
{
    // Encoding first makes the memory hold this module's defaults; their size also sets the size
    // of the other images.
    module.SaveToMemory();
    const Bytes defaults = module.Memory().GetMemory();
    const size_t size = defaults.size();
    std::vector<TEditorImage> images{
        {"defaults", defaults},
        {"erased", Filled(size, 0xFF)},
        {"zeros", Filled(size, 0x00)},
        {"random 1", RandomBytes(size, 1)},
        {"random 2", RandomBytes(size, 2)},
        {"random 3", RandomBytes(size, 3)},
        {"random 4", RandomBytes(size, 4)},
        {"all 80", Filled(size, 0x80)},
    };
    for (const TPatch &patch : row.Patches) {
        Bytes image = patch.Base == TBase::Defaults ? defaults : Filled(size, patch.Base == TBase::Erased ? 0xFF : 0x00);
        for (const kit::ImageRow &put : patch.Rows) {
            const Bytes bytes = kit::Hex(put.Hex);
            // Bytes past the end are dropped: four bytes put at offset 98 of a 100-byte image
            // write two. Where rows overlap, the later one wins.
            for (size_t i = 0; i < bytes.size(); ++i)
                if (put.Offset + i < image.size())
                    image[put.Offset + i] = bytes[i];
        }
        images.push_back({patch.Name, std::move(image)});
    }
    return images;
}

TEditorRun OpenAndAccept(TModule &module)
{
    TEditorRun run;
    run.Before = module.Memory().GetMemory();
    run.HasEditor = HasConfigForm(&module);
    // Before is filled but After stays empty here, so callers must look at HasEditor before
    // comparing.
    if (!run.HasEditor)
        return run;
    TRecordingUiServices ui;
    bool refused = false;
    // The watcher has to exist before CreateConfigForm, which does not return until the modal run
    // is over. Only the first form shown is handled.
    TShownWatcher<TConfigForm> watcher([&](TConfigForm &form) {
        if (run.Shown)
            return;
        run.Shown = true;
        QPointer<TConfigForm> guard(&form);
        // The zero timer delays the click until the event loop runs again, after the form has
        // finished showing. With the form as context the timer dies with it, and the guard turns
        // null if the click destroys the form.
        QTimer::singleShot(0, &form, [guard, &refused] {
            if (!guard)
                return;
            guard->btnOK->click();
            if (guard && guard->isVisible()) {
                // Refused: shut it without saving so the run ends.
                refused = true;
                // The qualified call runs QDialog's own done and passes by an override in the form
                // class.
                guard->QDialog::done(mrCancel);
            }
        });
    });
    CreateConfigForm(nullptr, &module);
    run.Closed = run.Shown && !refused;
    run.Messages = ui.Messages;
    // Nothing here encodes the module again, so After is what the editor itself left in memory.
    run.After = module.Memory().GetMemory();
    return run;
}

::testing::AssertionResult EditorKeepsImage(const TEditorRow &row, int build, const TEditorImage &image)
{
    const std::string name = NameOf(row.Type) + " build " + std::to_string(build) + ", " + image.Name;
    try {
        // A new engine and module per image keep one image's leftovers out of the next.
        kit::TKitEngine engine;
        TModule *module = engine.AddModel(row.Type, 0x40, build);
        module->SaveToMemory();
        TModuleMemory &memory = module->Memory();
        // A wrong size is reported before the image is put into memory.
        if (image.Image.size() != memory.GetMemory().size())
            return ::testing::AssertionFailure() << name << ": image of " << image.Image.size() << " bytes for "
                                                 << memory.GetMemory().size();
        memory.RestoreImages(image.Image, memory.GetSnapshot());
        // Decoding and encoding once settles values the model itself rewrites, so Before already
        // holds them.
        module->LoadFromMemory();
        module->SaveToMemory();
        const TEditorRun run = OpenAndAccept(*module);
        if (!run.HasEditor)
            return ::testing::AssertionFailure() << name << ": the chooser opens no editor";
        std::ostringstream out;
        bool failed = false;
        if (!run.Shown) {
            out << "\n  the editor was not shown";
            failed = true;
        } else if (!run.Closed) {
            out << "\n  \"Fermer\" left the editor open";
            failed = true;
        }
        for (const QString &message : run.Messages) {
            out << "\n  message: " << message.toStdString();
            failed = true;
        }
        int shown = 0;
        int changed = 0;
        // Only the common length is compared byte by byte; a change of size is reported on its own
        // below.
        for (size_t a = 0; a < std::min(run.Before.size(), run.After.size()); ++a) {
            if (run.Before[a] == run.After[a])
                continue;
            std::string reason;
            if (Normalised(row, a, reason))
                continue;
            ++changed;
            failed = true;
            // The listing stops after 24 bytes while counting goes on: 30 changes give 24 lines
            // and "... 30 bytes changed in all". std::dec is set back because later numbers use
            // the same stream.
            if (++shown <= 24)
                out << "\n  " << a << " (0x" << std::hex << a << std::dec << "): " << Hex2(run.Before[a]) << " -> "
                    << Hex2(run.After[a]);
        }
        if (shown > 24)
            out << "\n  ... " << changed << " bytes changed in all";
        if (run.Before.size() != run.After.size()) {
            out << "\n  size " << run.Before.size() << " -> " << run.After.size();
            failed = true;
        }
        if (failed)
            return ::testing::AssertionFailure() << name << ":" << out.str();
    } catch (const std::exception &e) {
        return ::testing::AssertionFailure() << name << " raised: " << e.what();
    }
    return ::testing::AssertionSuccess();
}

void CheckEditorRow(const TEditorRow &row)
{
    const std::vector<int> builds = BuildsOf(row);
    ASSERT_FALSE(builds.empty()) << NameOf(row.Type) << ": no build of the row has an editor";
    for (int build : builds) {
        // This module only supplies the default image; EditorKeepsImage builds its own. EXPECT
        // lets the remaining images run after a failure.
        kit::TKitEngine engine;
        TModule *module = engine.AddModel(row.Type, 0x40, build);
        for (const TEditorImage &image : ImagesOf(row, *module))
            EXPECT_TRUE(EditorKeepsImage(row, build, image));
    }
}

void PrintTo(const TEditorRow &row, std::ostream *out)
{
    *out << NameOf(row.Type);
}

std::string RowName(const ::testing::TestParamInfo<TEditorRow> &info)
{
    // GoogleTest takes only letters, digits and underscores in a parameter's name. The cast
    // matters because isalnum is undefined for negative values.
    std::string name = NameOf(info.param.Type);
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

std::vector<TModuleType> TypesWithEditor()
{
    std::vector<TModuleType> types;
    // The scan ends at XBT4, so a type with a higher number would not be looked at.
    for (int t = 0; t <= XBT4; ++t) {
        if (!TModuleFactory::HasModelClass(static_cast<TModuleType>(t)))
            continue;
        // One build with a form class is enough, and the break keeps the type from being listed
        // twice.
        for (int build : {0, 0x1350, 0x1351, 0x1908, 0xFFFF})
            if (ConfigFormClassFor(t, build)) {
                types.push_back(static_cast<TModuleType>(t));
                break;
            }
    }
    return types;
}

} // namespace editor_images
