#pragma once

#include <model_package/model_layer.h>
#include <model_package/model_object.h>

#include <QString>
#include <QStringList>
#include <vector>

namespace qv {

// One labelled property of a part. Both texts are kept as the program holds them (Turkish labels,
// raw values); translation happens where they are shown.
struct PropertyRow {
    QString label;
    QString value;

    friend bool operator==(const PropertyRow&, const PropertyRow&) = default;
};
using PropertyRows = std::vector<PropertyRow>;

// The property rows of a part, shared by the model panel's selection box and the properties dialog.
struct ObjectProperties {
    // Layer, kind, size, mesh deviation, user strings and the two identifiers, in that order.
    // `layers` is the package's current layer list; a layer index outside it gives no layer row.
    static PropertyRows rowsOf(const ModelObject& object, const std::vector<ModelLayer>& layers);

    // The number with two decimals, trailing zeros and then a trailing point removed: 0.5 -> "0.5",
    // 2 -> "2", 1.25 -> "1.25".
    static QString _trim(double value);
};

// The names of the part's layer and its ancestors, top-level first. Stops at 32 names so that a
// parent cycle among the layers cannot loop; empty without a layer or for an index outside `layers`.
QStringList layerPathOf(const ModelObject& object, const std::vector<ModelLayer>& layers);

// The rows of the properties dialog: the location rows, the part's rows (its layer row replaced by
// the full path when the layer is nested), the model's title and the first three notes.
PropertyRows propertiesDialogRows(const ModelObject& object, const std::vector<ModelLayer>& layers,
                                  const PropertyRows& locationRows, const QString& modelTitle,
                                  const QStringList& noteTexts);

// The text the dialog's copy action puts on the clipboard: the display name, then one
// "label: value" line per row, with the labels untranslated.
QString propertiesCopyText(const QString& displayName, const PropertyRows& rows);

}  // namespace qv
