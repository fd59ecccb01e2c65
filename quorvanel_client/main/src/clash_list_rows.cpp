/*
 * Turns a list of clashes into the rows of a grouped list. clashResetFilter picks a starting shape
 * filter from the shape counts. clashGroups puts the clashes that pass the filter into groups
 * keyed by the layer names of their two objects. clashListRows flattens those groups into summary,
 * header, heading and tile rows, following which groups are expanded and which are dismissed.
 * Layer and object lookups catch every exception, so damaged package data shows as the no-layer
 * name or the raw id instead of failing. The other helpers turn rows, distances and object names
 * into display text.
 */
#include "main/clash_list_rows.h"

#include <l10n/tr.h>
#include <model_package/model_package.h>

#include <QHash>
#include <algorithm>
#include <cmath>
#include <iterator>

namespace qv {

namespace {

// A list of more than this many clashes may start filtered to the other shape; see
// clashResetFilter for the full condition.
constexpr int kFilterAbove = 50;
constexpr int kExpandUpTo = 50;
// When grouping by exact layers gives more than this many groups, clashGroups groups again by each
// layer's root.
constexpr int kTopLevelAbove = 60;

QString noLayer() {
    return QStringLiteral("Katmansız");
}

// A lookup that never throws: an unreadable record counts as not found.
std::optional<ModelObject> findObject(const ModelPackage* package, const QString& objectId) {
    if (!package) return std::nullopt;
    try {
        return package->objectById(objectId);
    } catch (...) {
        return std::nullopt;
    }
}

// The layer an object counts on, as an index into the package's layers, or -1 ("Katmansız") for an
// unknown id, an object without layer or an index outside the layers. From the package's index
// alone: grouping a long list reads no object record.
int layerIndexOf(const ModelPackage* package, const QString& objectId) {
    if (!package) return -1;
    try {
        const std::optional<qint64> renderId = package->renderIdById(objectId);
        // The render id is lowered by one before it is used as the index for layerIndexOf; no
        // render id means no layer.
        const std::optional<int> layer = renderId ? package->layerIndexOf(*renderId - 1) : std::nullopt;
        // Any layer value outside 0 to layers().size()-1 falls through to -1, so a caller can
        // index layers() with every result that is not -1.
        if (layer && *layer >= 0 && *layer < static_cast<int>(package->layers().size())) return *layer;
    } catch (...) {
        // A damaged index entry counts as a missing object.
    }
    return -1;
}

// The root above a layer, at most one step per layer: a parent loop in a damaged manifest must not
// hang the list.
int rootOf(const std::vector<ModelLayer>& layers, int index) {
    // -1 (no layer) has no root and is returned unchanged.
    if (index < 0) return index;
    const int count = static_cast<int>(layers.size());
    // The walk is capped at layers.size() steps. With two layers that name each other as parent,
    // starting at 0 it goes 0→1→0, stops after two steps and returns 0.
    for (int step = 0; step < count; ++step) {
        const std::optional<int> parent = layers[static_cast<size_t>(index)].parent;
        // A missing or out-of-range parent makes the current index the root.
        if (!parent || *parent < 0 || *parent >= count) break;
        index = *parent;
    }
    return index;
}

QString layerName(const ModelPackage* package, int index) {
    // Only a non-null package can yield a non-negative index, because layerIndexOf returns -1 for
    // null. The package is therefore dereferenced only in that case.
    return index < 0 ? noLayer() : package->layers()[static_cast<size_t>(index)].name;
}

// Groups clashes by their layer pairs: first by index pair (cheap), then pairs whose names give the
// same key text are joined, so keys compare as exact texts.
std::vector<ClashGroup> groupPairs(const std::vector<int>& positions,
                                   const std::vector<std::pair<int, int>>& pairs,
                                   const ModelPackage* firstPackage, const ModelPackage* secondPackage) {
    // Index-pair groups are kept in first-seen order; pairAt maps a packed pair to its slot in
    // byPair.
    std::vector<std::pair<std::pair<int, int>, std::vector<int>>> byPair;
    QHash<quint64, int> pairAt;
    for (size_t i = 0; i < positions.size(); ++i) {
        const auto& pair = pairs[i];
        // Both indices are raised by one so that -1 becomes 0, then packed into one 64-bit key.
        // The pair (-1, 3) gives high word 0 and low word 4.
        const quint64 key = (quint64(quint32(pair.first + 1)) << 32) | quint32(pair.second + 1);
        const auto at = pairAt.constFind(key);
        if (at == pairAt.constEnd()) {
            pairAt.insert(key, static_cast<int>(byPair.size()));
            // Positions arrive in ascending order, so each group's list stays ascending as entries
            // are appended.
            byPair.push_back({pair, {positions[i]}});
        } else {
            byPair[static_cast<size_t>(*at)].second.push_back(positions[i]);
        }
    }
    std::vector<ClashGroup> groups;
    QHash<QString, int> keyAt;
    for (auto& [pair, indices] : byPair) {
        // Different index pairs whose layers have equal names produce the same text key, and they
        // are joined here.
        const QString key = layerName(firstPackage, pair.first) + QStringLiteral(" ↔ ") +
                            layerName(secondPackage, pair.second);
        const auto at = keyAt.constFind(key);
        if (at == keyAt.constEnd()) {
            keyAt.insert(key, static_cast<int>(groups.size()));
            groups.push_back(ClashGroup{key, std::move(indices)});
        } else {
            // Two layers of the same name: one group, its positions still ascending.
            std::vector<int>& into = groups[static_cast<size_t>(*at)].indices;
            std::vector<int> merged;
            merged.reserve(into.size() + indices.size());
            // std::merge needs both inputs sorted. That holds because each list was filled in
            // ascending position order.
            std::merge(into.begin(), into.end(), indices.begin(), indices.end(), std::back_inserter(merged));
            into = std::move(merged);
        }
    }
    return groups;
}

}  // namespace

// Counts clashes per shape. The list starts filtered to the other shape only when there are more
// than 50 clashes, they were sorted into some shape besides other, and at least one is other.
// Example: 60 clashes as 40 end and 20 other give the other filter. Otherwise the filter keeps
// ClashFilterStart's default.
ClashFilterStart clashResetFilter(const std::vector<Clash>& clashes) {
    ClashFilterStart start;
    for (const Clash& clash : clashes) ++start.shapeCounts[clash.shape];
    const auto other = start.shapeCounts.find(ClashShape::other);
    if (clashes.size() > kFilterAbove && clashesClassified(start.shapeCounts) &&
        other != start.shapeCounts.end() && other->second > 0)
        start.filter = ClashShape::other;
    return start;
}

// Returns false only when exactly one shape has a positive count and that shape is other. Zero and
// negative counts are skipped, so an empty map counts as classified.
bool clashesClassified(const std::map<ClashShape, int>& shapeCounts) {
    int shapes = 0;
    bool onlyOther = true;
    for (const auto& [shape, count] : shapeCounts) {
        if (count <= 0) continue;
        ++shapes;
        if (shape != ClashShape::other) onlyOther = false;
    }
    return !(shapes == 1 && onlyOther);
}

int clashShownCount(int clashCount, const std::map<ClashShape, int>& shapeCounts,
                    std::optional<ClashShape> filter) {
    // With no filter every clash is shown; with a filter, the count of that shape is shown, or 0
    // when the shape never occurred.
    if (!filter) return clashCount;
    const auto found = shapeCounts.find(*filter);
    return found == shapeCounts.end() ? 0 : found->second;
}

QString clashLayerOf(const ModelPackage* package, const QString& objectId, bool topLevel) {
    if (!package) return noLayer();
    const int layer = layerIndexOf(package, objectId);
    // topLevel names the root layer instead of the object's own layer.
    return layerName(package, topLevel ? rootOf(package->layers(), layer) : layer);
}

std::vector<ClashGroup> clashGroups(const std::vector<Clash>& clashes, const ModelPackage* firstPackage,
                                    const ModelPackage* secondPackage, std::optional<ClashShape> filter) {
    // Each object's layer is looked up once per clash; the top-level grouping reuses it.
    std::vector<int> positions;
    std::vector<std::pair<int, int>> pairs;
    // positions keeps the original index of each clash that passes the filter, and pairs[i]
    // belongs to positions[i].
    for (int i = 0; i < static_cast<int>(clashes.size()); ++i) {
        const Clash& clash = clashes[static_cast<size_t>(i)];
        if (filter && clash.shape != *filter) continue;
        positions.push_back(i);
        pairs.emplace_back(layerIndexOf(firstPackage, clash.first),
                           layerIndexOf(secondPackage, clash.second));
    }
    std::vector<ClashGroup> groups = groupPairs(positions, pairs, firstPackage, secondPackage);
    // When there are too many groups, each layer is replaced by its root and the clashes are
    // grouped again from the same lookups, so no object is read twice. A -1 layer stays -1.
    if (groups.size() > kTopLevelAbove) {
        for (auto& pair : pairs) {
            if (firstPackage) pair.first = rootOf(firstPackage->layers(), pair.first);
            if (secondPackage) pair.second = rootOf(secondPackage->layers(), pair.second);
        }
        groups = groupPairs(positions, pairs, firstPackage, secondPackage);
    }
    // Larger groups come first, and ties go to the group whose first clash is earlier. Every group
    // is created with one position, so front() always exists.
    std::stable_sort(groups.begin(), groups.end(), [](const ClashGroup& a, const ClashGroup& b) {
        if (a.indices.size() != b.indices.size()) return a.indices.size() > b.indices.size();
        return a.indices.front() < b.indices.front();
    });
    return groups;
}

// A single group shows as bare tiles, with no header, and the expanded and dismissed sets are
// ignored. Otherwise the order is a summary (only if a group is dismissed), then open headers,
// each followed by its tiles when expanded, then the dismissed heading and headers. expanded is
// keyed by group position and dismissed by group key.
std::vector<ClashRow> clashListRows(const QString& keyPrefix, const std::vector<ClashGroup>& groups,
                                    const std::set<int>& expanded, const std::set<QString>& dismissed,
                                    int shownCount) {
    std::vector<ClashRow> rows;
    const auto tiles = [&](const ClashGroup& group) {
        for (int index : group.indices)
            rows.push_back(
                ClashRow{ClashRow::Kind::tile, keyPrefix + QLatin1Char('-') + QString::number(index), index});
    };
    if (groups.size() == 1) {
        tiles(groups.front());
        return rows;
    }
    std::vector<int> open, closed;
    int dismissedCount = 0;
    for (int g = 0; g < static_cast<int>(groups.size()); ++g) {
        const ClashGroup& group = groups[static_cast<size_t>(g)];
        if (dismissed.count(group.key)) {
            closed.push_back(g);
            dismissedCount += static_cast<int>(group.indices.size());
        } else {
            open.push_back(g);
        }
    }
    const auto section = [&](const std::vector<int>& positions, bool isDismissed) {
        for (int g : positions) {
            ClashRow header{ClashRow::Kind::group, keyPrefix + QStringLiteral("-group-") + QString::number(g),
                            g};
            header.dismissed = isDismissed;
            rows.push_back(header);
            if (expanded.count(g)) tiles(groups[static_cast<size_t>(g)]);
        }
    };
    if (!closed.empty()) {
        ClashRow summary{ClashRow::Kind::summary, keyPrefix + QStringLiteral("-remaining")};
        // remaining counts the clashes still to check. With 120 shown and dismissed groups of 30
        // and 10, it is 80.
        summary.remaining = shownCount - dismissedCount;
        summary.dismissedCount = dismissedCount;
        rows.push_back(summary);
    }
    section(open, false);
    if (!closed.empty()) {
        ClashRow heading{ClashRow::Kind::dismissedHeading, keyPrefix + QStringLiteral("-dismissed")};
        // Here remaining carries the number of dismissed groups, not clashes; clashRowText reads
        // it that way.
        heading.remaining = static_cast<int>(closed.size());
        rows.push_back(heading);
        section(closed, true);
    }
    return rows;
}

QString clashRowText(const ClashRow& row) {
    // Only summary and dismissed-heading rows have text of their own; group and tile rows get an
    // empty string.
    switch (row.kind) {
        case ClashRow::Kind::summary:
            return tr(QString::number(row.remaining) + QStringLiteral(" çakışmaya bakılacak · ") +
                      QString::number(row.dismissedCount) + QStringLiteral(" sorun değil"));
        case ClashRow::Kind::dismissedHeading:
            return tr(QStringLiteral("Sorun değil denenler (") + QString::number(row.remaining) +
                      QStringLiteral(" grup)"));
        default:
            return {};
    }
}

QString clashMillimetres(double mm) {
    // Whole values print without decimals (5.0 gives "5") and others with one decimal (2.5 gives
    // "2.5"). Infinity would pass the whole-number test, so isfinite sends it to the one-decimal
    // form.
    if (std::isfinite(mm) && mm == std::floor(mm)) return QString::number(mm, 'f', 0);
    return QString::number(mm, 'f', 1);
}

QString describeClash(const Clash& clash, double requiredClearanceMm) {
    // A penetration ignores distance and clearance and is told apart only by its shape; the other
    // shape falls through to the bare text.
    if (clash.penetration) {
        switch (clash.shape) {
            case ClashShape::end:
                return QStringLiteral("Delip geçiyor · uç birleşimi olabilir");
            case ClashShape::crossing:
                return QStringLiteral("Delip geçiyor · boydan geçiş olabilir");
            case ClashShape::small:
                return QStringLiteral("Delip geçiyor · küçük parça");
            case ClashShape::other:
                break;
        }
        return QStringLiteral("Delip geçiyor");
    }
    const QString requirement =
        QStringLiteral("istenen ") + clashMillimetres(requiredClearanceMm) + QStringLiteral(" mm");
    // A distance of exactly 0.0 gets the touching wording. Any other distance prints with one
    // decimal and says whether it was measured exactly or on the mesh.
    if (clash.distanceMm == 0.0) return QStringLiteral("Değiyor · ") + requirement;
    return QString::number(clash.distanceMm, 'f', 1) + QStringLiteral(" mm · ") + requirement +
           QStringLiteral(" · ") + (clash.exact ? QStringLiteral("kesin") : QStringLiteral("mesh üzerinden"));
}

QString clashObjectName(const ModelPackage* package, const QString& objectId) {
    const std::optional<ModelObject> object = findObject(package, objectId);
    // The raw id is the fallback when the object cannot be found or read, or when its display name
    // is empty.
    if (!object) return objectId;
    const QString name = object->displayName();
    return name.isEmpty() ? objectId : name;
}

}  // namespace qv
