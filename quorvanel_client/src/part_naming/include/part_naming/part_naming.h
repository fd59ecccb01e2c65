#pragma once

#include <qcoro/qcorotask.h>
#include <section_drawing/drawing_records.h>

#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace qv {

class ModelPackage;

// How a request for a part tree ended.
enum class TreeOutcome {
    built,       // the package holds the requested tree (or, for no keys, the file's layers)
    failed,      // the tree could not be built; the package is back on the file's layers
    superseded,  // a newer request for the same package started meanwhile; this one changed nothing
};

// The part naming of one model, kept in its package folder's naming.json: the user-string key that
// names the parts, the user-string keys whose values build the part tree, and the position-number
// mode per source layer. The package holds the name attribute and the grouping in force; this class
// has no state of its own apart from the request counter below.
//
// naming.json is a JSON object {"format": 1, "name_attribute": text or null, "tree": [texts],
// "poz": {layer: mode}} (PozMode by its stored name); any key may be missing. A file that is missing, not JSON, not an object or
// of another "format" reads as empty; keys of a wrong type read as missing. A rewrite keeps the keys
// it does not set, in their order, and replaces the file whole (a crash mid-write leaves the old one).
// Write failures are ignored: the choice stays in force while the model is open.
//
// Thread: the UI thread. The grouping runs on a worker and its result is installed on the UI thread;
// the file is written on a writer thread, one write after the other in the order asked (a safe
// replace waits for the disk), and every read waits for the writes asked before it. Each package has a
// request counter: a grouping overtaken by a newer request for the same package (a second tree choice, or
// removing the tree) is dropped without touching the package or the file, so the last request always wins.
class PartNaming {
public:
    static constexpr const char* kFileName = "naming.json";
    // The EBMX exporters' position-number attribute, the default name attribute of their models.
    static constexpr const char* kEbmxNameAttribute = "NCG_Part";
    // Part trees have at most this many levels; longer stored lists are cut.
    static constexpr int kMaxTreeLevels = 5;

    // Sets the package's name attribute from the file, else from fallback().
    static void apply(ModelPackage& package, const QString& folder);
    // Groups the package by the saved tree when there is one; the outcome is not reported.
    static QCoro::Task<> applyTree(std::shared_ptr<ModelPackage> package, QString folder);
    // Installs the grouping for `keys` read from the folder's objects.jsonl on a worker; no keys
    // removes the grouping at once. built when the package kept the grouping (it drops one whose
    // object count differs from its own); failed, with the grouping removed, on any error.
    static QCoro::Task<TreeOutcome> group(std::shared_ptr<ModelPackage> package, QString folder,
                                          QStringList keys);
    // group(), and when built, stores `keys` exactly as given as "tree".
    static QCoro::Task<TreeOutcome> chooseTree(std::shared_ptr<ModelPackage> package, QString folder,
                                               QStringList keys);
    // Sets the package's name attribute (none: the name in the file) and stores it as
    // "name_attribute" (none as null).
    static void choose(ModelPackage& package, const QString& folder, std::optional<QString> attribute);

    // The stored modes; entries whose value is not a mode's name are left out.
    static QMap<QString, PozMode> savedPoz(const QString& folder);
    // Stores the whole map as "poz", replacing the stored one.
    static void choosePoz(const QString& folder, const QMap<QString, PozMode>& modes);
    // The mode of a layer without a stored one: never for layers whose lower-cased name holds one of
    // the small-part words (brackets, lugs, collars, flat bars, stiffeners, face plates, pillars, …),
    // else seen.
    static PozMode defaultPoz(const QString& layerName);

    // The stored tree: the first kMaxTreeLevels elements of "tree", keeping the non-empty texts.
    static QStringList savedTree(const QString& folder);
    struct Saved {
        bool found = false;
        std::optional<QString> attribute;  // none: explicitly the name in the file
    };
    // The stored name attribute: found with none for null, found with the text for a non-empty
    // text, not found otherwise.
    static Saved saved(const QString& folder);
    // "NCG_Part" for a package imported from an .ebmx file whose first object has a non-blank
    // "NCG_Part" user string; otherwise none.
    static std::optional<QString> fallback(const ModelPackage& package);

    // The path of naming.json in `folder`.
    static QString file(const QString& folder);
    // Waits until every write asked so far is on disk (or failed).
    static void waitForWrites();
};

}  // namespace qv
