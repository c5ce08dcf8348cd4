// Child of the interrupted-save test: saves one project to the file given
// as argument over and over, each time under a new generation name, until
// it is killed. A line on standard output follows each save.
#include "app/project/Project.h"
#include "models/ModelClasses.h"
#include "core/Module.h"
#include "core/ModuleFactory.h"
#include "core/Modules.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <project file>\n", argv[0]);
        return 2;
    }
    InitializeModelUnit();
    TProject project;
    project.SetFileName(QString::fromLocal8Bit(argv[1]));
    const QString image = QStringLiteral("0123456789ABCDEF").repeated(256);
    for (int i = 0; i < 40; ++i) {
        std::unique_ptr<TModule> module = TModuleFactory::CreateModule(XBT8);
        module->Addresses().SetMainAddress(static_cast<std::uint8_t>(i + 1));
        module->Memory().SetMemoryText(image);
        module->Memory().SetSnapshotText(image);
        project.Modules().Add(module.release());
    }
    for (long generation = 0;; ++generation) {
        project.SetName(QStringLiteral("generation %1").arg(generation));
        project.SaveToFile();
        std::printf("saved\n");
        std::fflush(stdout);
    }
}
