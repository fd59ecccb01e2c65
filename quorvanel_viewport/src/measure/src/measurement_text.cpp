// The texts a measurement shows: its label in the 3D view, its result rows and its note. All are
// Turkish; the measure bar translates them where shown.

#include <measure/measurement.h>
#include <measure/mm_text.h>

namespace qv {

namespace {

// Degrees with a fixed number of decimals and the degree sign. Labels and distance rows use 1
// decimal; angle and arc details use 2.
QString degreesText(double degrees, int decimals) {
    return fixedText(degrees, decimals) + QStringLiteral("°");
}

// Joins the display words of two entity kinds with a two-headed arrow, in pick order.
QString kindPair(EntityKind first, EntityKind second) {
    return entityKindWord(first) + QStringLiteral(" ↔ ") + entityKindWord(second);
}

// Three rows of per-axis separation in X, Y, Z order, each in millimetre text.
void appendDeltaRows(std::vector<DetailRow>& rows, const Vec3d& delta) {
    rows.push_back({QStringLiteral("ΔX"), mmText(delta[0])});
    rows.push_back({QStringLiteral("ΔY"), mmText(delta[1])});
    rows.push_back({QStringLiteral("ΔZ"), mmText(delta[2])});
}

}  // namespace

// Picks one note from the stored kinds and from whether an entity angle was kept. There is none
// when kinds are missing or both are points. Without an angle (a parallel pair, or a point against
// a line or plane) it gives the infinite-extension distance note. When either side is not a line
// it gives the plane note. Two lines get one of two notes, split at kTouchingMm.
std::optional<QString> Measurement::entityNote() const {
    const auto& kinds = extras_.entityKinds;
    if (!kinds || ((*kinds)[0] == EntityKind::point && (*kinds)[1] == EntityKind::point)) {
        return std::nullopt;
    }
    if (!extras_.entityAngleDegrees) {
        return QStringLiteral("Dik mesafe; çizgi ve yüzey sonsuz uzatılmış sayılır");
    }
    if ((*kinds)[0] != EntityKind::line || (*kinds)[1] != EntityKind::line) {
        return QStringLiteral("Yüzeyler sonsuz uzatılmış sayılır; açı bu ikisinin arasındadır");
    }
    const QString angle = degreesText(*extras_.entityAngleDegrees, 1);
    const std::optional<double> length = lengthMm();
    // Example: two lines at 30° whose closest points are at least kTouchingMm apart get the
    // closest-approach note; closer than that, they get the crossing note.
    if (length && *length >= kTouchingMm) {
        return QStringLiteral("Çizgiler paralel değil (açı {}); en yakın oldukları yer ölçüldü")
            .replace(QStringLiteral("{}"), angle);
    }
    return QStringLiteral("Çizgiler kesişiyor (açı {})").replace(QStringLiteral("{}"), angle);
}

QString Measurement::label() const {
    // Each tool chooses its own headline. A distance that is an angle result shows its entity
    // angle, objects show a word for intersecting or touching before any number, and an arc shows
    // its radius or the collinear word.
    const std::optional<double> length = lengthMm();
    switch (tool_) {
        case MeasureTool::distance:
            if (isAngleResult()) {
                return degreesText(*extras_.entityAngleDegrees, 1);
            }
            return mmText(length.value_or(0));
        case MeasureTool::length:
            return mmText(length.value_or(0));
        case MeasureTool::objects:
            if (extras_.intersecting) {
                return QStringLiteral("kesişiyor");
            }
            // Exactly zero only; any positive gap, however small, prints as millimetres.
            if (length.value_or(0) == 0) {
                return QStringLiteral("değiyor");
            }
            return mmText(*length);
        case MeasureTool::angle: {
            const std::optional<double> angle = angleDegrees();
            return angle ? degreesText(*angle, 1) : QStringLiteral("tanımsız");
        }
        case MeasureTool::arc:
            return arc_ ? QStringLiteral("R ") + mmText(arc_->radius) : QStringLiteral("noktalar doğrusal");
    }
    return QString();
}

std::vector<DetailRow> Measurement::details() const {
    // Builds the result rows per tool, adding rows only for data this measurement has.
    std::vector<DetailRow> rows;
    const std::optional<double> length = lengthMm();
    switch (tool_) {
        case MeasureTool::distance: {
            if (const auto& angle = extras_.entityAngleDegrees) {
                // Shows the acute angle and, in brackets, its supplement; for example, 30.0° also
                // shows 150.0°.
                rows.push_back({QStringLiteral("Açı"), degreesText(*angle, 1) + QStringLiteral(" (") +
                                                           degreesText(180.0 - *angle, 1) +
                                                           QStringLiteral(")")});
            }
            // Angle results drop the distance and per-axis rows, since the elements meet.
            if (!isAngleResult()) {
                rows.push_back({QStringLiteral("Mesafe"), mmText(length.value_or(0))});
                if (const auto delta = deltaMm()) {
                    appendDeltaRows(rows, *delta);
                }
            }
            const std::optional<QString> note = entityNote();
            // The kind pair appears only together with a note, so point-to-point picks get neither
            // row.
            if (extras_.entityKinds && note) {
                rows.push_back({QStringLiteral("Ölçülen"),
                                kindPair((*extras_.entityKinds)[0], (*extras_.entityKinds)[1])});
            }
            if (note) {
                rows.push_back({QStringLiteral("Not"), *note});
            }
            break;
        }
        case MeasureTool::angle: {
            const std::optional<double> angle = angleDegrees();
            rows.push_back(
                {QStringLiteral("Açı"), angle ? degreesText(*angle, 2) : QStringLiteral("tanımsız")});
            // An angle built from edges or faces also gets the other-side angle and the kind pair.
            // A plain three-tap angle shows only its angle.
            if (extras_.entities && angle) {
                rows.push_back({QStringLiteral("Öbür taraf"), degreesText(180.0 - *angle, 2)});
                rows.push_back({QStringLiteral("Ölçülen"),
                                kindPair((*extras_.entities)[0].kind(), (*extras_.entities)[1].kind())});
            }
            break;
        }
        case MeasureTool::length:
            rows.push_back({QStringLiteral("Toplam uzunluk"), mmText(length.value_or(0))});
            rows.push_back(
                {QStringLiteral("Parça sayısı"), QString::number(points_.empty() ? 0 : points_.size() - 1)});
            break;
        case MeasureTool::arc:
            if (!arc_) {
                rows.push_back({QStringLiteral("Yay"), QStringLiteral("noktalar aynı doğru üzerinde")});
                break;
            }
            rows.push_back({QStringLiteral("Yarıçap"), mmText(arc_->radius)});
            rows.push_back({QStringLiteral("Çap"), mmText(2.0 * arc_->radius)});
            // Radius times sweep in radians, the same value lengthMm returns.
            rows.push_back({QStringLiteral("Yay uzunluğu"), mmText(arc_->radius * arc_->sweep)});
            rows.push_back({QStringLiteral("Merkez açısı"), degreesText(angleDegrees().value_or(0), 2)});
            break;
        case MeasureTool::objects: {
            QString shortest;
            if (extras_.intersecting) {
                shortest = QStringLiteral("parçalar kesişiyor");
            } else if (length.value_or(0) == 0) {
                shortest = QStringLiteral("0.0 mm (değiyor)");
            } else {
                shortest = mmText(*length);
            }
            rows.push_back({QStringLiteral("En kısa mesafe"), shortest});
            // The per-axis rows are skipped when the parts intersect or touch, leaving only the
            // shortest-distance text.
            if (!extras_.intersecting && length.value_or(0) > 0) {
                if (const auto delta = deltaMm()) {
                    appendDeltaRows(rows, *delta);
                }
            }
            if (const auto& names = extras_.objectNames) {
                rows.push_back(
                    {QStringLiteral("Parçalar"), (*names)[0] + QStringLiteral(" ↔ ") + (*names)[1]});
            }
            break;
        }
    }
    return rows;
}

}  // namespace qv
