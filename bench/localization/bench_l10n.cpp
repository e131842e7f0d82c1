#include "localization/L10n.h"

#include <benchmark/benchmark.h>

namespace {

void lookup(benchmark::State &state, const char *key, DloLanguage language)
{
    const QString k = QString::fromLatin1(key);
    L10n::t(k, language); // tables built outside the timed loop
    for (auto _ : state)
        benchmark::DoNotOptimize(L10n::t(k, language));
}

void formatTwoCounts(benchmark::State &state)
{
    const QString text = L10n::t(QStringLiteral("tpl.selectedCount"), DloLanguage::vi);
    const QVariantList values{2, 5};
    for (auto _ : state)
        benchmark::DoNotOptimize(L10n::format(text, values));
}

}

BENCHMARK_CAPTURE(lookup, own_table, "mode.product", DloLanguage::vi);
BENCHMARK_CAPTURE(lookup, english_fallback, "db.filterAll", DloLanguage::de);
BENCHMARK_CAPTURE(lookup, unknown_key, "nope.missing", DloLanguage::th);
BENCHMARK(formatTwoCounts);

BENCHMARK_MAIN();
