#pragma once
// The clash list's content without widgets: the shape counts and the opening filter, the grouping of
// clashes by the layer pair of their two parts, the rows a list shows for its groups, and the
// description line of a clash. Kept apart from the list widget so that it can be checked as tables.

#include <clash_report/clash.h>

#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace qv {

class ModelPackage;

// The clashes of one layer pair: `key` is "first layer ↔ second layer" (what the review file stores),
// `indices` the positions of its clashes in the clash list, ascending.
struct ClashGroup {
    QString key;
    std::vector<int> indices;

    friend bool operator==(const ClashGroup&, const ClashGroup&) = default;
};

// The filter and the counts a list opens with for its clashes.
struct ClashFilterStart {
    std::map<ClashShape, int> shapeCounts;  // absent shape: 0
    std::optional<ClashShape> filter;
};

// Counts the shapes; a list of more than 50 classified clashes with at least one `other` opens on
// `other`, every other list opens unfiltered.
ClashFilterStart clashResetFilter(const std::vector<Clash>& clashes);

// False only when every clash is `other` (and there is at least one); the filter chips need it.
bool clashesClassified(const std::map<ClashShape, int>& shapeCounts);

// The number of clashes the filter lets through.
int clashShownCount(int clashCount, const std::map<ClashShape, int>& shapeCounts,
                    std::optional<ClashShape> filter);

// The layer name of an object: its own layer's name, or its top-level layer's when `topLevel`;
// "Katmansız" for an unknown id, an object without layer or a layer index outside the layers.
// A parent chain is followed at most as many steps as there are layers, so a loop ends.
QString clashLayerOf(const ModelPackage* package, const QString& objectId, bool topLevel);

// The groups of the clashes the filter lets through, by own layers, or by top-level layers when that
// gives more than 60 groups; larger groups first, ties in the order of their first clash.
std::vector<ClashGroup> clashGroups(const std::vector<Clash>& clashes, const ModelPackage* firstPackage,
                                    const ModelPackage* secondPackage, std::optional<ClashShape> filter);

// One row of the list.
struct ClashRow {
    enum class Kind { summary, dismissedHeading, group, tile };
    Kind kind = Kind::tile;
    // The row's key (also the objectName of anything standing for it).
    QString key;
    // group rows: position in the groups; tile rows: position of the clash in the clash list.
    int index = -1;
    // group rows: whether the group is in the dismissed section.
    bool dismissed = false;
    // summary: remaining and dismissed clash counts; heading: dismissed group count (in `remaining`).
    int remaining = 0;
    int dismissedCount = 0;

    friend bool operator==(const ClashRow&, const ClashRow&) = default;
};

// The rows for the groups: flat tiles for a single group; otherwise the summary (when a group is
// dismissed), the open groups' headers and the tiles of the expanded ones, then the heading and the
// dismissed groups.
std::vector<ClashRow> clashListRows(const QString& keyPrefix, const std::vector<ClashGroup>& groups,
                                    const std::set<int>& expanded, const std::set<QString>& dismissed,
                                    int shownCount);

// The user-visible text of a row that is not a tile (translated).
QString clashRowText(const ClashRow& row);

// A clearance in millimetres without decimals when whole, with one decimal otherwise.
QString clashMillimetres(double mm);

// The description line of a tile (Turkish; shown through qv::tr).
QString describeClash(const Clash& clash, double requiredClearanceMm);

// The name shown for an object: its display name, or the id text when it is not in the package.
QString clashObjectName(const ModelPackage* package, const QString& objectId);

}  // namespace qv
