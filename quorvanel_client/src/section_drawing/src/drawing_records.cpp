/*
 * Gives each drawing enum a text key (`name`) and a display label, gives roles a packed colour,
 * and derives a bend's angle and caption. `pozModeNamed` reverses `name` for PozMode, so those
 * keys must stay distinct. Every switch falls through to an empty or zero value for an enum value
 * outside its cases.
 */
#include "section_drawing/drawing_records.h"

#include <cmath>
#include <numbers>

namespace qv {

QString name(DrawingRole role)
{
    switch (role) {
    case DrawingRole::plate: return QStringLiteral("plate");
    case DrawingRole::profile: return QStringLiteral("profile");
    case DrawingRole::face: return QStringLiteral("face");
    case DrawingRole::near: return QStringLiteral("near");
    case DrawingRole::far: return QStringLiteral("far");
    }
    return {};
}

QString label(DrawingRole role)
{
    switch (role) {
    case DrawingRole::plate: return QStringLiteral("Kesilen sac");
    case DrawingRole::profile: return QStringLiteral("Kesilen profil");
    case DrawingRole::face: return QStringLiteral("Düzlemdeki sac");
    case DrawingRole::near: return QStringLiteral("Görünen eleman");
    case DrawingRole::far: return QStringLiteral("Arkada kalan eleman (kesik)");
    }
    return {};
}

// Returns a 0xRRGGBB value. Plate and face share one colour, and profile and near share another.
std::uint32_t rgb(DrawingRole role)
{
    switch (role) {
    case DrawingRole::plate: return 0xFFFF00;
    case DrawingRole::profile: return 0xFF0000;
    case DrawingRole::face: return 0xFFFF00;
    case DrawingRole::near: return 0xFF0000;
    case DrawingRole::far: return 0x00FFFF;
    }
    return 0;
}

QString name(DrawingSnapKind kind)
{
    switch (kind) {
    case DrawingSnapKind::end: return QStringLiteral("end");
    case DrawingSnapKind::intersection: return QStringLiteral("intersection");
    case DrawingSnapKind::corner: return QStringLiteral("corner");
    case DrawingSnapKind::centre: return QStringLiteral("centre");
    case DrawingSnapKind::middle: return QStringLiteral("middle");
    case DrawingSnapKind::perpendicular: return QStringLiteral("perpendicular");
    case DrawingSnapKind::line: return QStringLiteral("line");
    case DrawingSnapKind::guide: return QStringLiteral("guide");
    }
    return {};
}

QString label(DrawingSnapKind kind)
{
    switch (kind) {
    case DrawingSnapKind::end: return QStringLiteral("Uç");
    case DrawingSnapKind::intersection: return QStringLiteral("Kesişim");
    case DrawingSnapKind::corner: return QStringLiteral("Radiussuz köşe");
    case DrawingSnapKind::centre: return QStringLiteral("Merkez");
    case DrawingSnapKind::middle: return QStringLiteral("Orta");
    case DrawingSnapKind::perpendicular: return QStringLiteral("Dik");
    case DrawingSnapKind::line: return QStringLiteral("Çizgi üstü");
    case DrawingSnapKind::guide: return QStringLiteral("Hat");
    }
    return {};
}

QString name(PozMode mode)
{
    switch (mode) {
    case PozMode::always: return QStringLiteral("always");
    case PozMode::seen: return QStringLiteral("seen");
    case PozMode::never: return QStringLiteral("never");
    }
    return {};
}

QString label(PozMode mode)
{
    switch (mode) {
    case PozMode::always: return QStringLiteral("Her zaman");
    case PozMode::seen: return QStringLiteral("Yüzü görünürse");
    case PozMode::never: return QStringLiteral("Yazma");
    }
    return {};
}

// Exact, case-sensitive match against `name`, and unknown text gives nullopt. A new PozMode must
// also be added to this list.
std::optional<PozMode> pozModeNamed(const QString& text)
{
    for (PozMode mode : {PozMode::always, PozMode::seen, PozMode::never}) {
        if (name(mode) == text)
            return mode;
    }
    return std::nullopt;
}

double DrawingLine::length() const
{
    return std::hypot(x2 - x1, y2 - y1);
}

double DrawingBend::degrees() const
{
    // Takes the shorter way round. Example: start 0.1 rad and end 6.2 rad give 6.1 > π, folded to
    // 2π − 6.1 ≈ 0.183 rad ≈ 10.5°. Angles more than a turn apart are not folded into range.
    double sweep = std::abs(endAngle - startAngle);
    if (sweep > std::numbers::pi)
        sweep = 2 * std::numbers::pi - sweep;
    return sweep * 180.0 / std::numbers::pi;
}

QString DrawingBend::label() const
{
    // Work in whole tenths so that the text never shows binary rounding noise ("12,299999").
    const long long tenths = std::llround(degrees() * 10.0);
    // Example: 12.3° gives 123 tenths and the text "12,3"; 45.0° gives 450 and just "45". A comma
    // is used as the decimal sign.
    QString angleText = QString::number(tenths / 10);
    if (tenths % 10 != 0)
        angleText += QLatin1Char(',') + QString::number(tenths % 10);
    // The radius is rounded to a whole number, giving text such as "12,3° · R 15".
    return angleText + QStringLiteral("° · R ") + QString::number(std::llround(innerRadius));
}

} // namespace qv
