// The names and position-number rules the viewer gives section drawings, on packages written into a
// temporary folder: keyword defaults, the rules in naming.json, storing a rule, and names looked up
// again when the placed packages change.
#include <model_package/model_package.h>
#include <part_naming/part_naming.h>
#include <section_drawing_page/section_drawing_page_state.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "package_fixture.h"
#include "viewer_fixture.h"

namespace qv::testing {
namespace {

FixtureObject part(const char* name, int layer,
                   std::vector<std::pair<std::string, std::string>> strings = {}) {
    FixtureObject object;
    object.name = name;
    object.layer = layer;
    object.boundsMm = std::array<double, 6>{0, 0, 0, 100, 100, 100};
    object.userStrings = std::move(strings);
    return object;
}

// Two layers: a deck (balloons when its face shows) and brackets (none by default).
FixturePackage deckAndBrackets() {
    FixturePackage package;
    package.layers = {{"DECK PLATE", std::nullopt}, {"Bracket-B12", std::nullopt}};
    package.objects = {part("Güverte", 0, {{"POZ", "D-1"}}), part("Braket", 1, {{"POZ", "B-7"}}),
                       part("Serbest", 0)};
    package.boundsMm = std::array<double, 6>{0, 0, 0, 100, 100, 100};
    return package;
}

QJsonObject readJson(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

void writeText(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

class DrawingNames : public ViewerFixture {
protected:
    QString write(const QString& name, const FixturePackage& package = deckAndBrackets()) {
        const QString folder = temp.filePath(name);
        writePackageFiles(folder, buildPackageFiles(package));
        return folder;
    }
    void open(const QString& folder) {
        start(folder);
        ASSERT_TRUE(state->activeModel()) << state->loadError().value_or(QString()).toStdString();
    }
    SceneId idOf(int renderId) const { return state->activeModel()->idBase() + renderId; }
};

using Kinds = std::vector<std::pair<QString, PozMode>>;

TEST_F(DrawingNames, KindsTakeTheKeywordDefaultsAndRulesFollowTheLayer) {
    open(write(QStringLiteral("model")));
    EXPECT_EQ(state->pozKinds(), (Kinds{{"DECK PLATE", PozMode::seen}, {"Bracket-B12", PozMode::never}}));
    EXPECT_EQ(state->pozModeOf(idOf(1)), PozMode::seen);
    EXPECT_EQ(state->pozModeOf(idOf(2)), PozMode::never);
    // Outside every placed model: seen.
    EXPECT_EQ(state->pozModeOf(idOf(50)), PozMode::seen);
    // The rules map is read once and the same object is handed out every time.
    EXPECT_EQ(&state->_pozOf(*state->activeModel()), &state->_pozOf(*state->activeModel()));
}

TEST_F(DrawingNames, RulesStoredInNamingJsonAreHonoured) {
    const QString folder = write(QStringLiteral("model"));
    writeText(
        PartNaming::file(folder),
        R"({"format": 1, "poz": {"DECK PLATE": "always", "Bracket-B12": "sometimes", "Old": "never"}})");
    open(folder);
    // An unknown rule name is ignored: the layer keeps its default.
    EXPECT_EQ(state->pozKinds(), (Kinds{{"DECK PLATE", PozMode::always}, {"Bracket-B12", PozMode::never}}));
    EXPECT_EQ(state->pozModeOf(idOf(3)), PozMode::always);
}

TEST_F(DrawingNames, ARuleChosenIsStoredKeepingTheOtherMembersAndTheNextBalloonsFollow) {
    const QString folder = write(QStringLiteral("model"));
    writeText(PartNaming::file(folder), R"({"format": 1, "tree": ["block"], "poz": {"Old": "never"}})");
    open(folder);
    // A drawing with a cut line of the bracket (not a face): no balloon while its layer says never.
    const SceneId bracket = idOf(2);
    DrawingLine line;
    line.x1 = -200;
    line.x2 = 200;
    line.cut = true;
    line.id = PartId(bracket);
    SectionDrawingCallbacks callbacks;
    callbacks.nameOf = [this](PartId id) { return state->drawingNameOf(SceneId(id)); };
    callbacks.infoOf = [](PartId, std::vector<PartId>) -> QCoro::Task<std::vector<DrawingInfoRow>> {
        co_return {};
    };
    callbacks.pozModeOf = [this](PartId id) -> std::optional<PozMode> {
        return state->pozModeOf(SceneId(id));
    };
    SectionDrawingPageState page(
        std::make_shared<const SectionDrawing>(QStringLiteral("t"), DrawingFrame(),
                                               std::vector<DrawingLine>{line}, 1, 1, std::set<PartId>()),
        std::nullopt, callbacks);
    page.layout(QSizeF(800, 600));
    EXPECT_TRUE(page.balloons().empty());

    state->setPozKind(QStringLiteral("Bracket-B12"), PozMode::always);
    ASSERT_EQ(page.balloons().size(), 1u);
    EXPECT_EQ(page.balloons()[0].text, QStringLiteral("Braket"));
    EXPECT_EQ(state->pozKinds(), (Kinds{{"DECK PLATE", PozMode::seen}, {"Bracket-B12", PozMode::always}}));
    PartNaming::waitForWrites();
    const QJsonObject stored = readJson(PartNaming::file(folder));
    EXPECT_EQ(stored.value("format").toInt(), 1);
    EXPECT_EQ(stored.value("tree").toArray().size(), 1);
    EXPECT_EQ(stored.value("poz").toObject(), (QJsonObject{{"Bracket-B12", "always"}, {"Old", "never"}}));
}

TEST_F(DrawingNames, NamesAreLookedUpAgainWhenThePlacedPackagesOrTheirNamesChange) {
    const QString first = write(QStringLiteral("first"));
    FixturePackage other = deckAndBrackets();
    other.objects = {part("Posta", 0)};
    other.modelId = "6f1c2a3b-0000-4000-8000-000000000002";
    const QString second = write(QStringLiteral("second"), other);
    open(first);
    EXPECT_EQ(state->drawingNameOf(idOf(1)), QStringLiteral("Güverte"));
    const SceneId beyond = state->activeModel()->idBase() + 4;
    EXPECT_EQ(state->drawingNameOf(beyond), std::nullopt);  // remembered as none
    run(state->openModel(second, true));
    ASSERT_EQ(state->openScene().models().size(), 2u);
    const std::shared_ptr<SceneModel> added = state->openScene().models()[1];
    EXPECT_EQ(state->drawingNameOf(added->idBase() + 1), QStringLiteral("Posta"));
    // The name attribute of the first package changes: its parts show the new names.
    std::shared_ptr<SceneModel> firstModel = state->openScene().models()[0];
    const SceneId deck = firstModel->idBase() + 1;
    firstModel->package()->setNameAttribute(QStringLiteral("POZ"));
    EXPECT_EQ(state->drawingNameOf(deck), QStringLiteral("D-1"));
    // A part without the attribute falls back to its name.
    EXPECT_EQ(state->drawingNameOf(firstModel->idBase() + 3), QStringLiteral("Serbest"));
}

TEST_F(DrawingNames, ARecordThatCannotBeReadMakesTheLabelMissingNotAFailure) {
    PackageFiles files = buildPackageFiles(deckAndBrackets());
    // Object 2's line becomes unreadable, with the same length so the index still holds.
    const std::size_t start = files.objects.find('\n') + 1;
    const std::size_t end = files.objects.find('\n', start);
    files.objects.replace(start, end - start, std::string(end - start, '#'));
    const QString folder = temp.filePath(QStringLiteral("broken"));
    writePackageFiles(folder, files);
    open(folder);
    std::optional<QString> name = QStringLiteral("-");
    EXPECT_NO_THROW(name = state->drawingNameOf(idOf(2)));
    EXPECT_EQ(name, std::nullopt);
    EXPECT_EQ(state->drawingNameOf(idOf(1)), QStringLiteral("Güverte"));
    // Its rule comes from the index alone.
    EXPECT_EQ(state->pozModeOf(idOf(2)), PozMode::never);
}

TEST_F(DrawingNames, WithoutAModelThereAreNoKindsAndNothingIsStored) {
    start(writeBrokenPackage(QStringLiteral("kırık")));
    ASSERT_FALSE(state->activeModel());
    EXPECT_TRUE(state->pozKinds().empty());
    state->setPozKind(QStringLiteral("DECK PLATE"), PozMode::always);
    EXPECT_EQ(state->drawingNameOf(1), std::nullopt);
    EXPECT_EQ(state->pozModeOf(1), PozMode::seen);
}

}  // namespace
}  // namespace qv::testing
