/*
 * Builds the viewport's context-menu table as plain data and formats an entry for a QAction.
 * contextEntries picks entries from the part under the pointer, whether a measuring tool is
 * active, the part's note count and the services on offer, always ending with the two model-wide
 * entries. contextActionText escapes an entry's text and attaches its hint.
 */
#include <object_properties/context_entries.h>

namespace qv {

namespace {

// Each action's key is derived from its value, so value "zoom" gives key "context-zoom"; the tests
// rely on this pairing.
ContextEntry action(const QString& value, const QString& text, const QString& hint = {}) {
    return {ContextEntry::Kind::Action, value, QStringLiteral("context-") + value, text, hint};
}

}  // namespace

std::vector<ContextEntry> contextEntries(const ModelObject* object, bool toolActive, int noteCount,
                                         const ContextServices& services) {
    std::vector<ContextEntry> entries;
    // With a null object only the two model-wide entries follow, whatever the tool state or note
    // count.
    if (object) {
        entries.push_back(
            {ContextEntry::Kind::Title, {}, QStringLiteral("context-title"), object->displayName(), {}});
        entries.push_back(action(QStringLiteral("properties"), QStringLiteral("Özellikler")));
        if (services.notes) {
            entries.push_back(action(QStringLiteral("note"), QStringLiteral("Not ekle")));
            // The notes list needs both the notes service and at least one note; the count goes
            // into the text, so 2 gives "Parçanın notları (2)".
            if (noteCount > 0) {
                entries.push_back(action(QStringLiteral("notes-of"),
                                         QStringLiteral("Parçanın notları (%1)").arg(noteCount)));
            }
        }
        // View actions need a mesh to act on and no active tool; section and expansion also need
        // their service, so an active tool drops them as well.
        if (!toolActive && object->hasMesh) {
            entries.push_back(
                action(QStringLiteral("zoom"), QStringLiteral("Yakınlaş"), QStringLiteral("F")));
            entries.push_back(action(QStringLiteral("hide"), QStringLiteral("Gizle"), QStringLiteral("H")));
            entries.push_back(
                action(QStringLiteral("isolate"), QStringLiteral("Yalnız bunu göster"), QStringLiteral("I")));
            if (services.partSection) {
                entries.push_back(action(QStringLiteral("section"), QStringLiteral("Buradan kesit al")));
            }
            if (services.shellExpansion) {
                entries.push_back(action(QStringLiteral("expansion"), QStringLiteral("Kaplama açınımı")));
            }
        }
        // The divider separates the part's entries from the model-wide ones and exists only when
        // there is a part.
        entries.push_back({ContextEntry::Kind::Divider, {}, {}, {}, {}});
    }
    entries.push_back(
        action(QStringLiteral("show-all"), QStringLiteral("Tümünü göster"), QStringLiteral("A")));
    entries.push_back(action(QStringLiteral("frame-all"), QStringLiteral("Tümünü kadraja al")));
    return entries;
}

QString contextActionText(const QString& text, const QString& hint) {
    QString escaped = text;
    // Doubling each "&" keeps Qt from reading it as a mnemonic marker, so "P & S" becomes "P &&
    // S"; an existing "&&" becomes "&&&&".
    escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
    if (hint.isEmpty()) return escaped;
    return escaped + QLatin1Char('\t') + hint;
}

}  // namespace qv
