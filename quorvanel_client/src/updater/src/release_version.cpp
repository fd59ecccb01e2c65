/*
 * Turns dotted version text into numbers and orders two such texts. parseVersion trims the whole
 * text and accepts one to four pieces of plain digits. isNewerVersion compares both parsed lists
 * place by place and counts a text that does not parse as not newer.
 */
#include "updater/release_version.h"

#include <QStringList>

namespace qv {

std::optional<std::vector<std::uint64_t>> parseVersion(const QString& text) {
    const QStringList pieces = text.trimmed().split(QLatin1Char('.'));
    if (pieces.size() < 1 || pieces.size() > 4) return std::nullopt;
    std::vector<std::uint64_t> numbers;
    for (const QString& piece : pieces) {
        // Digits only: toULongLong alone would take "+1" or " 1".
        if (piece.isEmpty() || piece.size() > 18) return std::nullopt;
        for (QChar c : piece)
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        // With at most 18 digits the value stays below 10^18, so toULongLong cannot overflow 64
        // bits.
        numbers.push_back(piece.toULongLong());
    }
    return numbers;
}

bool isNewerVersion(const QString& candidate, const QString& current) {
    const auto a = parseVersion(candidate);
    const auto b = parseVersion(current);
    if (!a || !b) return false;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::uint64_t x = i < a->size() ? (*a)[i] : 0;
        const std::uint64_t y = i < b->size() ? (*b)[i] : 0;
        if (x != y) return x > y;
    }
    return false;
}

}  // namespace qv
