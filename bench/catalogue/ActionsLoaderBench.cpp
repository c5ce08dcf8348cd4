#include "catalogue/BrindoActions.h"

#include <benchmark/benchmark.h>

namespace {

// The whole action catalogue, as built once at start-up.
void BuildActionCatalogue(benchmark::State &state)
{
    for (auto _ : state) {
        TBrindoActionsLoader loader;
        benchmark::DoNotOptimize(loader.GetActionMaps().data());
    }
}
BENCHMARK(BuildActionCatalogue)->Unit(benchmark::kMicrosecond);

// What decoding one stored action record costs: the module's list is copied per lookup.
void LookUpChannelAction(benchmark::State &state)
{
    const TBrindoActionsLoader loader;
    const QString model = QStringLiteral("XEG4D");
    for (auto _ : state) {
        TBrindoAction action = loader.GetActionForChannel(XEG4D, 0x1930, chOpenCollector, 1, model, 113);
        benchmark::DoNotOptimize(action.Map);
    }
}
BENCHMARK(LookUpChannelAction);

} // namespace
