#pragma once

#include <model_package/model_layer.h>
#include <model_package/model_object.h>

#include <QFuture>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace qv {

// A layer tree built from the values of chosen user strings: the first key's values are the
// top-level layers, the second key's values the layers under each of them, and so on. An object whose
// value is blank or absent goes to a layer "Belirtilmemiş" at that level and no deeper. Replaces the
// manifest's layers in a ModelPackage (ModelPackage::setGrouping). Immutable value.
struct LayerGrouping {
    QStringList keys;  // outermost first
    // Depth first: every layer is followed by its whole subtree; siblings in natural order (numbers by
    // value, case ignored, "Belirtilmemiş" last). Top-level layers take the palette colours in turn,
    // layers below take their top-level layer's colour; all visible.
    std::vector<ModelLayer> layers;
    // Per object in object order: index in `layers` of its deepest layer, or -1.
    std::vector<qint32> objectLayer;

    // The name of the layer for blank or missing values.
    static QString unspecifiedName();

    // Builds the tree from each object's user strings, in object order.
    static LayerGrouping build(const QStringList& keys, const std::vector<UserStrings>& objects);

    friend bool operator==(const LayerGrouping&, const LayerGrouping&) = default;
};

// Builds a LayerGrouping object by object without holding every object's user strings.
class LayerGroupingBuilder {
public:
    explicit LayerGroupingBuilder(QStringList keys);
    ~LayerGroupingBuilder();
    LayerGroupingBuilder(const LayerGroupingBuilder&) = delete;
    LayerGroupingBuilder& operator=(const LayerGroupingBuilder&) = delete;

    void addObject(const UserStrings& userStrings);
    // The same for an object given by its value of each key, in the order of the keys (empty for an
    // absent key; missing entries count as absent), untrimmed.
    void addObjectValues(const std::vector<QString>& values);
    LayerGrouping finish() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// True when a comes before b in the natural order of layer names: "Belirtilmemiş" last; otherwise
// both lower-cased and compared by runs of digits (as whole numbers of any length: 007 equals 7) and
// runs of other characters (by character code); with all compared runs equal, fewer runs first. A
// strict weak order, so it can sort.
bool naturalLess(const QString& a, const QString& b);

// Reads an objects.jsonl file (UTF-8 lines, blank lines skipped, each line a JSON object whose
// "user_strings" object of texts may be absent) and groups its objects by `keys`. Reads every line:
// run it off the UI thread. Throws PackageError (file) or PackageFormatError (a line that is not
// such an object). Any thread; touches no shared state.
LayerGrouping groupObjectsFile(const QString& objectsFilePath, const QStringList& keys);

// groupObjectsFile on a worker thread of the global pool; the future rethrows its PackageError.
QFuture<LayerGrouping> groupObjectsFileAsync(const QString& objectsFilePath, const QStringList& keys);

}  // namespace qv
