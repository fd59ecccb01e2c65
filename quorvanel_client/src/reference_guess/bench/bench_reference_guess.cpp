// Cost of guessing a ship reference from a large model's part names: 100,000 named parts over 1000
// distinct frame numbers, which makes the spacing estimate compare about half a million pairs of
// frames (goal: under 200 ms per guess).
#include <benchmark/benchmark.h>
#include <reference_guess/reference_guess.h>

namespace {

std::vector<qv::GuessPart> namedParts() {
    std::vector<qv::GuessPart> parts;
    parts.reserve(100000);
    const QString blockNames[] = {QStringLiteral("B%1-FR%2"), QStringLiteral("FR%2P%1"),
                                  QStringLiteral("fr%2 plate %1"), QStringLiteral("B%1_FR%2_WEB")};
    for (int i = 0; i < 100000; ++i) {
        const int frame = i % 1000;
        const int block = i / 1000;
        const double x = 650.0 * frame + (i % 7 == 0 ? 200.0 : 0.0);  // a few plates off their frame
        const double y = -9000.0 + 300.0 * (block % 60);
        qv::GuessPart part;
        part.name = blockNames[i % 4].arg(block % 9 + 1).arg(frame);
        part.minMm = {x, y, 500.0 * (block % 30)};
        part.maxMm = {x + 12.0, y + 1800.0, 500.0 * (block % 30) + 400.0};
        parts.push_back(std::move(part));
    }
    // Longitudinals and decks among them.
    for (int d = 1; d <= 20; ++d) {
        parts.push_back(
            {QStringLiteral("L%1P").arg(d * 700), {0.0, 700.0 * d, 0.0}, {600000.0, 700.0 * d + 12, 300.0}});
        parts.push_back({QStringLiteral("L%1S").arg(d * 700),
                         {0.0, -700.0 * d - 12, 0.0},
                         {600000.0, -700.0 * d, 300.0}});
        parts.push_back({QStringLiteral("DECK BL%1").arg(d * 2500),
                         {0.0, -9000.0, 2500.0 * d},
                         {600000.0, 9000.0, 2500.0 * d + 12}});
    }
    return parts;
}

void guessLargeModel(benchmark::State& state) {
    const std::vector<qv::GuessPart> parts = namedParts();
    for (auto _ : state) {
        const std::optional<qv::GuessedReference> guess = qv::guessReference(parts);
        if (!guess || guess->reference.zones.front().spacingMm != 650.0) {
            state.SkipWithError("the large model was not guessed");
            break;
        }
        benchmark::DoNotOptimize(guess);
    }
    state.counters["parts"] = static_cast<double>(parts.size());
}
BENCHMARK(guessLargeModel)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
