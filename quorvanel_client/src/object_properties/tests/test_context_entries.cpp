/*
 * Tests contextEntries by comparing whole entry tables with expected rows, and contextActionText
 * on a few texts. expectEntries checks count, kind, key, text and hint at each position, plus the
 * key/value pairing of actions. The cases cover empty space, a drawable part with and without an
 * active tool or notes, a part without a mesh, and no services at all.
 */
#include <gtest/gtest.h>
#include <object_properties/context_entries.h>

namespace qv {
namespace {

using Kind = ContextEntry::Kind;

// An expected entry without its value; the value is checked through its key instead.
struct Row {
    Kind kind;
    const char* key;
    const char* text;
    const char* hint;
};

void expectEntries(const std::vector<ContextEntry>& entries, const std::vector<Row>& rows) {
    // ASSERT stops the test on a size mismatch before the loop indexes past either vector;
    // SCOPED_TRACE names the failing position.
    ASSERT_EQ(entries.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].kind, rows[i].kind);
        EXPECT_EQ(entries[i].key, QString::fromUtf8(rows[i].key));
        EXPECT_EQ(entries[i].text, QString::fromUtf8(rows[i].text));
        EXPECT_EQ(entries[i].hint, QString::fromUtf8(rows[i].hint));
        // An action's key must be "context-" plus its value; titles and dividers carry no value.
        if (rows[i].kind == Kind::Action) {
            EXPECT_EQ(QStringLiteral("context-") + entries[i].value, entries[i].key);
        } else {
            EXPECT_TRUE(entries[i].value.isEmpty());
        }
    }
}

// The ampersand in the label shows that the title stays raw; escaping belongs to
// contextActionText.
ModelObject part(bool hasMesh) {
    ModelObject o;
    o.renderId = 3;
    o.label = QStringLiteral("P & S-101");
    o.hasMesh = hasMesh;
    return o;
}

// kAll turns on all three services; kModelWide is the tail of every table.
const ContextServices kAll{true, true, true};
const std::vector<Row> kModelWide = {{Kind::Action, "context-show-all", "Tümünü göster", "A"},
                                     {Kind::Action, "context-frame-all", "Tümünü kadraja al", ""}};

// Appends the model-wide tail to a part's expected entries.
std::vector<Row> with(std::vector<Row> head) {
    head.insert(head.end(), kModelWide.begin(), kModelWide.end());
    return head;
}

TEST(ContextEntries, EmptySpaceOffersTheModelWideEntriesOnly) {
    expectEntries(contextEntries(nullptr, false, 0, kAll), kModelWide);
    // A null object ignores both the tool state and the note count.
    expectEntries(contextEntries(nullptr, true, 4, kAll), kModelWide);
}

TEST(ContextEntries, DrawablePartWithoutToolOrNotes) {
    const ModelObject o = part(true);
    expectEntries(contextEntries(&o, false, 0, kAll),
                  with({{Kind::Title, "context-title", "P & S-101", ""},
                        {Kind::Action, "context-properties", "Özellikler", ""},
                        {Kind::Action, "context-note", "Not ekle", ""},
                        {Kind::Action, "context-zoom", "Yakınlaş", "F"},
                        {Kind::Action, "context-hide", "Gizle", "H"},
                        {Kind::Action, "context-isolate", "Yalnız bunu göster", "I"},
                        {Kind::Action, "context-section", "Buradan kesit al", ""},
                        {Kind::Action, "context-expansion", "Kaplama açınımı", ""},
                        {Kind::Divider, "", "", ""}}));
}

// An active tool drops zoom, hide, isolate, section and expansion even with every service present.
TEST(ContextEntries, ActiveToolLeavesOutTheViewActions) {
    const ModelObject o = part(true);
    expectEntries(contextEntries(&o, true, 0, kAll),
                  with({{Kind::Title, "context-title", "P & S-101", ""},
                        {Kind::Action, "context-properties", "Özellikler", ""},
                        {Kind::Action, "context-note", "Not ekle", ""},
                        {Kind::Divider, "", "", ""}}));
}

// Without a mesh the view actions go, but the notes list stays with its count.
TEST(ContextEntries, PartWithoutMeshWithTwoNotes) {
    const ModelObject o = part(false);
    expectEntries(contextEntries(&o, false, 2, kAll),
                  with({{Kind::Title, "context-title", "P & S-101", ""},
                        {Kind::Action, "context-properties", "Özellikler", ""},
                        {Kind::Action, "context-note", "Not ekle", ""},
                        {Kind::Action, "context-notes-of", "Parçanın notları (2)", ""},
                        {Kind::Divider, "", "", ""}}));
}

// Checks only placement: the notes list directly after "Not ekle" and before the view actions.
TEST(ContextEntries, DrawablePartWithTwoNotes) {
    const ModelObject o = part(true);
    const auto entries = contextEntries(&o, false, 2, kAll);
    ASSERT_GE(entries.size(), 5u);
    EXPECT_EQ(entries[3].key, "context-notes-of");
    EXPECT_EQ(entries[3].text, "Parçanın notları (2)");
    EXPECT_EQ(entries[4].key, "context-zoom");
}

// With every service off there are no note entries despite two notes, and no section or expansion.
TEST(ContextEntries, EntriesWithoutAServiceAreLeftOut) {
    const ModelObject o = part(true);
    expectEntries(contextEntries(&o, false, 2, ContextServices{}),
                  with({{Kind::Title, "context-title", "P & S-101", ""},
                        {Kind::Action, "context-properties", "Özellikler", ""},
                        {Kind::Action, "context-zoom", "Yakınlaş", "F"},
                        {Kind::Action, "context-hide", "Gizle", "H"},
                        {Kind::Action, "context-isolate", "Yalnız bunu göster", "I"},
                        {Kind::Divider, "", "", ""}}));
}

TEST(ContextActionText, EscapesAmpersandsAndAppendsTheHintAfterATab) {
    const std::vector<std::tuple<QString, QString, QString>> cases = {
        {"Gizle", "H", "Gizle\tH"},
        {"P & S", "", "P && S"},
        {"&&x&", "", "&&&&x&&"},
        {"Tümünü kadraja al", "", "Tümünü kadraja al"},
    };
    for (const auto& [text, hint, expected] : cases) {
        EXPECT_EQ(contextActionText(text, hint), expected) << text.toStdString();
    }
}

}  // namespace
}  // namespace qv
