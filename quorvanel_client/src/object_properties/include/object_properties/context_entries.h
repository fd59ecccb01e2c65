#pragma once

#include <model_package/model_object.h>

#include <QString>
#include <vector>

namespace qv {

// One entry of the viewport's context menu, without widgets so the table can be tested alone.
struct ContextEntry {
    enum class Kind { Title, Action, Divider };
    Kind kind = Kind::Action;
    QString value;  // what the screen acts on; empty for the title and the divider
    QString key;    // "context-" + value; "context-title" for the title
    QString text;   // Turkish, raw for the title (the part's display name)
    QString hint;   // shortcut letter shown in the menu, or empty

    friend bool operator==(const ContextEntry&, const ContextEntry&) = default;
};

// What the menu may offer besides the always present entries. Entries whose service the app does
// not have yet are left out, so that no entry does nothing.
struct ContextServices {
    bool notes = false;           // adding and listing notes
    bool partSection = false;     // a section through the part
    bool shellExpansion = false;  // shell expansion of the selection
};

// The entries for a secondary click: `object` is the part under the pointer (null for empty space),
// `toolActive` whether a measuring tool is active, `noteCount` the number of the part's notes.
std::vector<ContextEntry> contextEntries(const ModelObject* object, bool toolActive, int noteCount,
                                         const ContextServices& services);

// A text for a QAction: "&" doubled so that a name never becomes a mnemonic, and the hint after a
// tab so that the menu shows it in its shortcut column.
QString contextActionText(const QString& text, const QString& hint);

}  // namespace qv
