/*
 * Converts frame zones to and from the text the spacing dialog edits: a bare spacing for one zone,
 * otherwise "from:spacing" pieces joined by "; ". Parsing takes ';' or newline between pieces and
 * a comma as decimal point. It rejects the whole text if any piece is bad, and returns zones
 * sorted by start frame.
 */
#include <ship_reference/ship_reference.h>

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace qv {
namespace {

// A spacing as the dialog shows it: a whole value without decimals, any other in its shortest
// decimal form without an exponent (612.5, 0.00001).
QString spacingText(double value) {
    char buffer[512];
    // Fixed format with no precision gives the shortest digits that read back as the same double;
    // if that fails, the 17-digit 'g' form is used.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (result.ec != std::errc()) {
        return QString::number(value, 'g', 17);
    }
    return QString::fromLatin1(buffer, static_cast<qsizetype>(result.ptr - buffer));
}

std::optional<double> parseSpacing(QString text) {
    // "612,5" reads as 612.5; values that isStorableSpacing rejects give nullopt.
    text = text.trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !ShipReference::isStorableSpacing(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<int> parseFrom(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // The same range the file reader accepts, so that what the dialog saves always loads again.
    if (!ok || value < -ShipReference::kFrameLimit || value > ShipReference::kFrameLimit) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

QString ShipReference::zonesText() const {
    // A single zone is written as its spacing alone, and parseZones reads a bare spacing as a zone
    // starting at frame 0.
    if (zones.size() == 1) {
        return spacingText(zones.front().spacingMm);
    }
    QStringList pieces;
    pieces.reserve(static_cast<qsizetype>(zones.size()));
    for (const FrameZone& zone : zones) {
        pieces.append(QString::number(zone.from) + QLatin1Char(':') + spacingText(zone.spacingMm));
    }
    // Example: zones {0, 600} and {25, 700} give "0:600; 25:700".
    return pieces.join(QStringLiteral("; "));
}

std::optional<std::vector<FrameZone>> ShipReference::parseZones(const QString& text) {
    static const QRegularExpression separators(QStringLiteral("[;\n]"));
    std::vector<FrameZone> zones;
    for (const QString& rawPiece : text.split(separators)) {
        const QString piece = rawPiece.trimmed();
        // Blank pieces, from a trailing ';' or empty lines, are skipped.
        if (piece.isEmpty()) {
            continue;
        }
        const QStringList parts = piece.split(QLatin1Char(':'));
        // More than one ':' in a piece rejects the whole text.
        if (parts.size() > 2) {
            return std::nullopt;
        }
        const std::optional<double> spacing = parseSpacing(parts.back());
        if (!spacing) {
            return std::nullopt;
        }
        int from = 0;
        if (parts.size() == 2) {
            const std::optional<int> parsed = parseFrom(parts.front());
            if (!parsed) {
                return std::nullopt;
            }
            from = *parsed;
        }
        zones.push_back(FrameZone{from, *spacing});
    }
    if (zones.empty()) {
        return std::nullopt;
    }
    // Sorting puts equal starts side by side, so adjacent_find catches every repeat. For example,
    // "600; 0:700" has two zones from frame 0 and is rejected.
    std::sort(zones.begin(), zones.end(),
              [](const FrameZone& a, const FrameZone& b) { return a.from < b.from; });
    const auto repeated = std::adjacent_find(
        zones.begin(), zones.end(), [](const FrameZone& a, const FrameZone& b) { return a.from == b.from; });
    if (repeated != zones.end()) {
        return std::nullopt;
    }
    return zones;
}

}  // namespace qv
