// Fuzz target of the project file reader: whatever the bytes, reading
// either refuses the document with the system's own exception or fills the
// project; a filled project writes out, and the written document reads back
// and writes out again to the very same bytes from the second save on.
// The quick shape scan never passes a document the streaming pass refuses.
#include "app/project/Project.h"
#include "app/services/UiServices.h"
#include "app/services/XmlShape.h"
#include "models/ModelClasses.h"

#include <QBuffer>
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void Fail(const char *what, const QByteArray &detail = {})
{
    std::fprintf(stderr, "project reader: %s\n%s\n", what, detail.constData());
    std::abort();
}

QByteArray Write(TProject &project)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    project.WriteToDevice(buffer);
    return bytes;
}

QByteArray ReadAndWrite(const QByteArray &bytes, const char *what)
{
    TProject project;
    try {
        project.ReadFromBytes(bytes);
    } catch (const Exception &error) {
        Fail(what, error.Message().toUtf8());
    }
    return Write(project);
}

class TSilentUiServices : public TUiServices
{
public:
    int ShowMessageBox(const TMessageBox &) override { return mrOk; }
    QString InputText(const QString &, const QString &) override { return {}; }
    QString InputPassword(const QString &, const QString &) override { return {}; }
    QString ChooseFile(const TFileDialogRequest &) override { return {}; }
};

bool Initialize()
{
    static int argc = 1;
    static char name[] = "fuzz_project";
    static char *argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
    InitializeModelUnit();
    // Messages about single modules close at once.
    static TSilentUiServices silent;
    SetUiServices(&silent);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    static const bool initialized = Initialize();
    (void)initialized;

    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    // The quick scan lets a document through without the streaming pass:
    // it must never pass one that pass refuses for its shape.
    if (XmlShapeIsPlain(input, MaxProjectDepth)) {
        const TXmlShapeProblem problem = CheckXmlShape(input, MaxProjectDepth, true).Problem;
        if (problem == TXmlShapeProblem::DocumentType || problem == TXmlShapeProblem::TooDeep)
            Fail("the quick shape scan passed a document the streaming pass refuses", input.left(2000));
    }
    QByteArray first;
    {
        TProject project;
        try {
            project.ReadFromBytes(input);
        } catch (const Exception &) {
            return 0;
        }
        first = Write(project);
    }
    const QByteArray second = ReadAndWrite(first, "a written project does not read back");
    const QByteArray third = ReadAndWrite(second, "a written project does not read back a second time");
    if (second != third)
        Fail("a saved project changes with every save", second + "\n----\n" + third);
    return 0;
}
