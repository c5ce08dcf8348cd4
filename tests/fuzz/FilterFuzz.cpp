// Fuzz target of the packet monitor's display filter: any text is read into
// a tree (never raising) and evaluated over the fixture log. A rejected text
// has no root and keeps nothing; the same text read twice keeps the same
// entries; evaluating twice gives the same answer.
#include "models/ModelClasses.h"
#include "tests/tools/FilterFixture.h"
#include "tools/BooleanExpressionTree.h"

#include <cstdio>
#include <cstdlib>

namespace {

void Fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

TBrindo &Engine()
{
    static TBrindo *engine = [] {
        InitializeModelUnit();
        auto *e = new TBrindo;
        filterfixture::Fill(*e);
        return e;
    }();
    return *engine;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    TBrindo &engine = Engine();
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    std::unique_ptr<TBooleanExpressionTree> tree = TLexer(text).BuildTree();
    std::unique_ptr<TBooleanExpressionTree> again = TLexer(text).BuildTree();
    if (tree->ParseOk() != again->ParseOk() || tree->HasRoot() != again->HasRoot())
        Fail("the same text read twice gave different trees");
    if (!tree->ParseOk() && tree->HasRoot())
        Fail("a rejected text has a root");
    const TModuleTypeMap map = BuildModuleTypeMap(engine.Modules());
    for (int i = 0; i < engine.PacketLog().GetCount(); ++i) {
        TFilterContext searching{&engine.PacketLog().GetEvent(i), &engine.Modules(), nullptr};
        TFilterContext mapped{&engine.PacketLog().GetEvent(i), &engine.Modules(), &map};
        const bool kept = tree->Evaluate(searching);
        if (!tree->ParseOk() && kept)
            Fail("a rejected text keeps an entry");
        if (tree->Evaluate(mapped) != kept || again->Evaluate(searching) != kept)
            Fail("one entry gave two answers");
    }
    return 0;
}
