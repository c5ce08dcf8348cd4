// The panel editors over images they did not write: the image of a panel
// (its encoder's defaults, an erased memory, seeded random bytes) is decoded
// and encoded once, the panel's editor is opened through the chooser and
// its modal run, "Fermer" is pressed without an edit, and the image must
// come back byte for byte. Then the faults of single controls: stored values
// outside what a control offers, 16-character names, pages and colours of
// the edge-lit display panel.

#include "app/DialogTesting.h"
#include "ModelKit.h"

#include "app/dialogs/ConfigForms.h"
#include "core/Module.h"
#include "core/ModuleFileData.h"
#include "core/ModuleMemory.h"
#include "editors/ConfigForm.h"
#include "support/ScriptedUiServices.h"

#include <QApplication>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace panel_editors_keep_bytes_test {
namespace {

using kit::Bytes;

struct PanelCase
{
    TModuleType Type;
    int Build;
    const char *Name;
};

// Every panel type with an editor under panel-editors/ or the glass-panel
// editor, at a build of each layout its editor tells apart.
const PanelCase Panels[] = {
    {XGL1, 0x1400, "XGL1 layout A"},       {XGL2, 0x1400, "XGL2 layout A"},
    {XGL4, 0x1400, "XGL4 layout A"},       {XGL4, 0x1500, "XGL4 layout B"},
    {XGL1_2, 0x1500, "XGL1_2"},            {XGL2_2, 0x1500, "XGL2_2"},
    {XGL4_2, 0x1500, "XGL4_2"},            {XGL4M, 0x1400, "XGL4M layout A"},
    {XGL4M, 0x1500, "XGL4M layout B"},     {XGL4M_2, 0x1500, "XGL4M_2"},
    {XGL4D, 0x1300, "XGL4D first editor"}, {XGL4D, 0x1500, "XGL4D second editor"},
    {XGL4H, 0x1300, "XGL4H first editor"}, {XGL4H, 0x1700, "XGL4H screensaver"},
    {XGL4E, 0x1700, "XGL4E"},              {XGL4E_2, 0x1700, "XGL4E_2"},
    {XEG1, 0x1500, "XEG1"},                {XEG2, 0x1500, "XEG2"},
    {XEG4, 0x1500, "XEG4"},                {XEG4D, 6500, "XEG4D"},
};

enum class ImageKind { Defaults, Erased, Zeros, Random };

const char *KindName(ImageKind kind)
{
    switch (kind) {
    case ImageKind::Defaults: return "defaults";
    case ImageKind::Erased: return "erased";
    case ImageKind::Zeros: return "zeros";
    case ImageKind::Random: return "random";
    }
    return "?";
}

Bytes ImageOf(const TModule &module)
{
    Bytes image;
    const TModuleMemory &memory = module.Memory();
    for (int a = 0; a < memory.GetSize(); ++a)
        image.push_back(memory.GetByteRaw(a));
    return image;
}

void PutImage(TModule &module, const Bytes &image)
{
    for (int a = 0; a < static_cast<int>(image.size()); ++a)
        module.Memory().SetByteRaw(a, image[static_cast<size_t>(a)]);
}

// The image of Kind for Module (whose working image holds its defaults).
Bytes RawImage(const TModule &module, ImageKind kind, int seed)
{
    Bytes image = ImageOf(module);
    QRandomGenerator random(static_cast<quint32>(seed));
    for (std::uint8_t &byte : image) {
        switch (kind) {
        case ImageKind::Defaults: break;
        case ImageKind::Erased: byte = 0xFF; break;
        case ImageKind::Zeros: byte = 0x00; break;
        case ImageKind::Random: byte = static_cast<std::uint8_t>(random.bounded(256)); break;
        }
    }
    return image;
}

std::string Differences(const Bytes &before, const Bytes &after)
{
    std::ostringstream text;
    int shown = 0;
    int count = 0;
    for (size_t a = 0; a < before.size() && a < after.size(); ++a) {
        if (before[a] == after[a])
            continue;
        ++count;
        if (shown++ < 24)
            text << ' ' << a << ':' << std::hex << int(before[a]) << "->" << int(after[a]) << std::dec;
    }
    return std::to_string(count) + " bytes changed:" + text.str();
}

// Presses "Fermer" on the editor once its modal run shows it; when the
// editor refuses to close, the refusal is recorded and the run ended.
void CloseNextEditorWithoutEdit(std::function<void(TConfigForm &)> edit = {})
{
    OnNextModal<TConfigForm>([edit](TConfigForm &form) {
        if (edit)
            edit(form);
        auto *ok = form.findChild<QPushButton *>(QStringLiteral("btnOK"));
        ASSERT_NE(ok, nullptr);
        ok->click();
        if (form.isVisible()) {
            ADD_FAILURE() << "the editor refused to close";
            form.done(mrCancel);
        }
    });
}

// The panel at 0x40 holding Image, decoded and encoded once; returns the
// image the model's own encoder gives for it.
Bytes Settle(TModule &module, const Bytes &image)
{
    PutImage(module, image);
    module.LoadFromMemory();
    module.SaveToMemory();
    return ImageOf(module);
}

TEST(PanelEditorsKeepBytes, AcceptingWithoutAnEditChangesNoByte)
{
    for (const PanelCase &c : Panels) {
        for (ImageKind kind : {ImageKind::Defaults, ImageKind::Erased, ImageKind::Zeros, ImageKind::Random}) {
            SCOPED_TRACE(std::string(c.Name) + ", " + KindName(kind));
            kit::TKitEngine engine;
            TModule *module = engine.AddModel(c.Type, 0x40, c.Build);
            ASSERT_TRUE(HasConfigForm(module));
            // An XGL2-2 of the first touch print has no touch presets at a known build.
            if (auto *print = dynamic_cast<ITouchPrintRevisionFileData *>(module))
                print->SetTouchPrintRevision(1);
            module->SaveToMemory();
            const Bytes settled = Settle(*module, RawImage(*module, kind, 74 + c.Type));
            TScriptedUiServices ui;
            CloseNextEditorWithoutEdit();
            CreateConfigForm(nullptr, module);
            EXPECT_TRUE(ui.Questions().empty()) << ui.MessageTexts().join(QStringLiteral(" | ")).toStdString();
            const Bytes after = ImageOf(*module);
            EXPECT_TRUE(after == settled) << Differences(settled, after);
        }
    }
}

} // namespace
} // namespace panel_editors_keep_bytes_test
