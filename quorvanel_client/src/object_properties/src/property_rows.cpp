/*
 * Derives a part's property rows from its ModelObject and the package's layer list, and from them
 * the properties dialog's rows and clipboard text. layerAt is the single bounds check, used both
 * for the part's layer and for each parent while walking the layer path. Labels stay Turkish and
 * values raw; the widgets translate them.
 */
#include <object_properties/property_rows.h>

#include <QRegularExpression>

namespace qv {

namespace {

constexpr int kMaxLayerPathNames = 32;
constexpr int kMaxNoteRows = 3;

// Null for an empty index, a negative one or one past the end: index 3 in a list of three layers
// gives null.
const ModelLayer* layerAt(const std::vector<ModelLayer>& layers, std::optional<int> index) {
    if (!index || *index < 0 || *index >= static_cast<int>(layers.size())) return nullptr;
    return &layers[static_cast<size_t>(*index)];
}

}  // namespace

PropertyRows ObjectProperties::rowsOf(const ModelObject& object, const std::vector<ModelLayer>& layers) {
    PropertyRows rows;
    if (const ModelLayer* layer = layerAt(layers, object.layer)) {
        rows.push_back({QStringLiteral("Katman"), layer->name});
    }
    rows.push_back({QStringLiteral("Tür"), object.geometry});
    // The size row exists only with sizeMm; its label depends on extentMm, and its value is empty
    // when dimensionsLabel gives nothing.
    if (object.sizeMm) {
        const QString dimensions = object.dimensionsLabel().value_or(QString());
        rows.push_back(
            {object.extentMm ? QStringLiteral("Ölçü") : QStringLiteral("Kutu ölçüsü"), dimensions});
    }
    if (object.deflectionMm) {
        // A deviation of 0.5 gives "≤ 0.5 mm", with the coarse note appended when the part was
        // coarsened.
        QString text = QStringLiteral("≤ ") + _trim(*object.deflectionMm) + QStringLiteral(" mm");
        if (object.coarsened) text += QStringLiteral(" (üçgen sınırı nedeniyle kaba)");
        rows.push_back({QStringLiteral("Mesh sapması"), text});
    }
    // User strings follow in their container's order with their keys as labels, so a key may
    // repeat a built-in label.
    for (const auto& [key, value] : object.userStrings) rows.push_back({key, value});
    rows.push_back({QStringLiteral("Kaynak kimliği"), object.sourceId});
    rows.push_back({QStringLiteral("Nesne kimliği"), object.objectId});
    return rows;
}

QString ObjectProperties::_trim(double value) {
    // Two fixed decimals, then the regex strips trailing zeros and a bare point: 2 gives "2.00"
    // then "2", 0.5 gives "0.50" then "0.5", 1.25 stays.
    QString text = QString::number(value, 'f', 2);
    if (text.contains(QLatin1Char('.'))) {
        static const QRegularExpression trailing(QStringLiteral("\\.?0+$"));
        text.remove(trailing);
    }
    return text;
}

QStringList layerPathOf(const ModelObject& object, const std::vector<ModelLayer>& layers) {
    QStringList path;
    std::optional<int> index = object.layer;
    // The cap ends a parent cycle: layers a and b naming each other yield 32 alternating names.
    while (path.size() < kMaxLayerPathNames) {
        const ModelLayer* layer = layerAt(layers, index);
        if (!layer) break;
        // Prepending puts the top-level layer first: a part on "Levha" whose parent is "Gövde"
        // gives ["Gövde", "Levha"].
        path.prepend(layer->name);
        index = layer->parent;
    }
    return path;
}

PropertyRows propertiesDialogRows(const ModelObject& object, const std::vector<ModelLayer>& layers,
                                  const PropertyRows& locationRows, const QString& modelTitle,
                                  const QStringList& noteTexts) {
    PropertyRows rows = locationRows;
    const QStringList path = layerPathOf(object, layers);
    PropertyRows own = ObjectProperties::rowsOf(object, layers);
    // Only the layer row, which comes first; a user string keyed "Katman" keeps its own value.
    if (!path.isEmpty() && path.size() > 1 && !own.empty() && own.front().label == QStringLiteral("Katman")) {
        own.front().value = path.join(QStringLiteral(" › "));
    }
    rows.insert(rows.end(), own.begin(), own.end());
    rows.push_back({QStringLiteral("Model"), modelTitle});
    // At most three notes, in the order given.
    for (int i = 0; i < noteTexts.size() && i < kMaxNoteRows; ++i) {
        rows.push_back({QStringLiteral("Not"), noteTexts[i]});
    }
    return rows;
}

QString propertiesCopyText(const QString& displayName, const PropertyRows& rows) {
    QStringList lines{displayName};
    // Labels stay untranslated; the lines are joined with "\n" and no trailing newline.
    for (const PropertyRow& row : rows) lines << row.label + QStringLiteral(": ") + row.value;
    return lines.join(QLatin1Char('\n'));
}

}  // namespace qv
