// The viewer's notes on the real screen over a scripted viewport: the book of the first model, the
// pins it draws (which parts get one, where, with what count, tick and colour), the rail's notes
// button and a tapped pin opening that part's notes.
#include <embedding/texture_registrar.h>
#include <gtest/gtest.h>
#include <model_package/model_package.h>
#include <notes_panel/note_display.h>
#include <notes_panel/notes_panel.h>
#include <scene/model_scene.h>
#include <scene/scene_model.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include "fake_viewport_channel.h"
#include "main/viewer_notes.h"
#include "main/viewer_screen.h"
#include "main/viewer_screen_state.h"
#include "screen_fixture.h"

namespace qv::testing {
namespace {

// Answers a project-loops query with one point per one-point loop, 40 pixels apart.
EncodableValue projectAll(const EncodableMap& arguments) {
    // The reply is laid out as the loop count, then one 1 per loop for its point count, then an
    // x,y pair per loop, all at y 300. For example, n = 3 gives [3, 1, 1, 1, 100, 300, 140, 300,
    // 180, 300].
    const auto& args = std::get<std::vector<double>>(arguments.at(EncodableValue("args")));
    const int n = int(args.at(0));
    std::vector<double> reply{double(n)};
    for (int i = 0; i < n; ++i) reply.push_back(1);
    for (int i = 0; i < n; ++i) {
        reply.push_back(100 + 40.0 * i);
        reply.push_back(300);
    }
    return EncodableValue(reply);
}

class ViewerNotesScreen : public ::testing::Test {
protected:
    ViewerNotesScreen() {
        // The same 30 is passed to loadPackageReply below, so the written ship and the scripted
        // package reply agree.
        ship = writeSmallShip(temp.filePath(QStringLiteral("ship")), 30);
        channel->responder = [](const std::string& method, const EncodableMap& arguments) -> EncodableValue {
            if (method == "loadPackage") return loadPackageReply(30, 300, 3.0);
            // Only query calls of kind 5 go to projectAll. Every other call, including other query
            // kinds, falls through to the live viewport reply.
            if (method == "query" && std::get<std::int32_t>(arguments.at(EncodableValue("kind"))) == 5)
                return projectAll(arguments);
            return liveViewportReply(method, arguments);
        };
        ViewerServices services = screenServices(channel, ship);
        services.folderFiles = std::make_shared<PlaceholderModelFolderFiles>();
        screen = std::make_unique<ViewerScreen>(ship, std::move(services), &textures);
        screen->resize(1100, 700);
        screen->show();
        // ViewerNotes is looked up only after a model is active. The book then appears on its own
        // later, so it is awaited separately.
        EXPECT_TRUE(waitUntil([&] { return screen->state()->activeModel() != nullptr; }));
        notes = ViewerNotes::of(*screen);
        EXPECT_NE(notes, nullptr);
        EXPECT_TRUE(waitUntil([&] { return notes->book() != nullptr; }));
    }

    // Parts of the first model with a box, in render-id order.
    std::vector<ModelObject> boxedParts() const {
        std::vector<ModelObject> parts;
        const auto model = screen->state()->openScene().models().front();
        // Ids run from 1 to objectCount inclusive and are offset by idBase to get scene ids.
        // Objects missing either bound are skipped, so the result can be shorter than objectCount.
        for (int id = 1; id <= model->package()->objectCount(); ++id) {
            auto object = model->objectBySceneId(model->idBase() + id);
            if (object && object->boundsMinMm && object->boundsMaxMm) parts.push_back(*object);
        }
        return parts;
    }

    std::string add(const ModelObject& part, NoteKind kind, const std::string& text) {
        // The returned note id is what byId and setStatus take in the tests.
        return notes->book()->create(part.objectId.toStdString(), kind, 0, NoteVisibility::firm, "", text);
    }

    QTemporaryDir temp;
    QString ship;
    std::shared_ptr<FakeViewportChannel> channel = std::make_shared<FakeViewportChannel>();
    embedding::TextureRegistrar textures;
    // screen is declared after textures, channel and temp, so it is destroyed before the things it
    // uses.
    std::unique_ptr<ViewerScreen> screen;
    // This pointer is not owned here; it is obtained from the screen.
    ViewerNotes* notes = nullptr;
};

TEST_F(ViewerNotesScreen, PinsForPartsWithNotesInWork) {
    NoteBook& book = *notes->book();
    EXPECT_FALSE(book.shared());
    EXPECT_EQ(book.level(), NoteLevel::lead);
    const std::vector<ModelObject> parts = boxedParts();
    // At least three boxed parts are needed because parts 0, 1 and 2 each get a different case.
    ASSERT_GE(parts.size(), 3u);
    // Part 0: three notes, all done; the newest is a question.
    for (NoteKind kind : {NoteKind::info, NoteKind::issue, NoteKind::question}) {
        const std::string id = add(parts[0], kind, "Not");
        book.setStatus(*book.byId(id), NoteStatus::done);
    }
    // Part 1: approved only, so no pin. Part 2: one open task.
    book.setStatus(*book.byId(add(parts[1], NoteKind::issue, "Bitti")), NoteStatus::approved);
    // The expected pin text further down has the leading spaces trimmed and the line break kept.
    add(parts[2], NoteKind::task, "  Sök ve tak\nikinci satır");
    // Notes on the whole model and on a part the model lacks get no pin.
    book.create("", NoteKind::info, 0, NoteVisibility::firm, "", "Genel");
    book.create("00000000-0000-4000-8000-00000000dead", NoteKind::info, 0, NoteVisibility::firm, "", "Yok");

    const std::vector<PinInfo> pins = notes->notePins();
    // Only parts 0 and 2 give pins: part 1 is approved only, and the two notes above have no part.
    ASSERT_EQ(pins.size(), 2u);
    // Groups in the book's order (newest first) of their first note.
    std::vector<std::string> expectedOrder;
    // This keeps the first appearance of each of the two parts while walking book.notes(), which
    // gives the expected pin order.
    for (const Note& note : book.notes())
        if ((note.object == parts[0].objectId.toStdString() ||
             note.object == parts[2].objectId.toStdString()) &&
            std::find(expectedOrder.begin(), expectedOrder.end(), note.object) == expectedOrder.end())
            expectedOrder.push_back(note.object);
    EXPECT_EQ((std::vector<std::string>{pins[0].object, pins[1].object}), expectedOrder);
    // The result of find_if is dereferenced without a check, so each part passed here must have a
    // pin.
    const auto pinOf = [&](const ModelObject& part) {
        return *std::find_if(pins.begin(), pins.end(),
                             [&](const PinInfo& p) { return p.object == part.objectId.toStdString(); });
    };
    const PinInfo task = pinOf(parts[2]);
    EXPECT_EQ(task.count, 1);
    EXPECT_FALSE(task.done);
    EXPECT_EQ(task.rgb, QRgb(0xFFB74D));
    EXPECT_EQ(task.icon, QString::fromLatin1(iconName(NoteKind::task)));
    EXPECT_EQ(task.text.toStdString(), "Sök ve tak\nikinci satır");
    // The pin sits at the box centre on each axis; for example, a min of 0 and a max of 40 put it
    // at 20.
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_DOUBLE_EQ(task.atMm[axis],
                         ((*parts[2].boundsMinMm)[axis] + (*parts[2].boundsMaxMm)[axis]) / 2);
    const PinInfo done = pinOf(parts[0]);
    // The count covers all three notes, and done is true because every one of them was set to
    // done.
    EXPECT_EQ(done.count, 3);
    EXPECT_TRUE(done.done);
    // Colour and icon by the kind of the part's newest note.
    const Note newest = book.of(parts[0].objectId.toStdString()).front();
    EXPECT_EQ(done.rgb, kindColour(newest.kind));
    EXPECT_EQ(done.icon, QString::fromLatin1(iconName(newest.kind)));

    // The layer over the viewport places them and takes the pointer only there.
    QWidget* region = screen->region(ViewerRegion::notePins);
    // Pins are placed asynchronously from the projected points, so the test waits for both to be
    // placed.
    ASSERT_TRUE(waitUntil([&] { return notes->pins()->placed().size() == 2; }));
    EXPECT_TRUE(region->isVisible());
    EXPECT_FALSE(region->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(region->mask().contains(notes->pins()->pinRect(0).center()));
    // projectAll puts the points at y 300 with x starting at 100, so (900, 600) lies away from any
    // pin.
    EXPECT_FALSE(region->mask().contains(QPoint(900, 600)));

    // A hidden part loses its pin.
    const auto model = screen->state()->openScene().models().front();
    // The part must be visible in the state before it can be selected and hidden.
    EXPECT_TRUE(waitUntil([&] {
        return std::find(screen->state()->visibleIds().begin(), screen->state()->visibleIds().end(),
                         model->idBase() + parts[2].renderId) != screen->state()->visibleIds().end();
    }));
    awaitTask(screen->state()->selectPart(parts[2].renderId));
    awaitTask(screen->state()->hideSelected());
    // After hiding part 2, only part 0's pin remains.
    ASSERT_EQ(notes->notePins().size(), 1u);
    EXPECT_EQ(notes->notePins()[0].object, parts[0].objectId.toStdString());
}

TEST_F(ViewerNotesScreen, TheRailButtonAndATappedPinOpenTheNotes) {
    const std::vector<ModelObject> parts = boxedParts();
    add(parts[0], NoteKind::issue, "Çatlak");
    auto* button = screen->findChild<QWidget*>(QStringLiteral("notes"));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(waitUntil([&] { return button->isVisible(); }));
    // The test clicks the rail button found by its object name "notes".
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    NotesPanel* panel = nullptr;
    // panel is assigned inside the wait condition so that it can be used after the wait.
    ASSERT_TRUE(waitUntil([&] { return (panel = screen->findChild<NotesPanel*>()) && panel->isVisible(); }));
    // No scope means the panel lists the whole book, which holds the single note added above.
    EXPECT_FALSE(panel->scope().has_value());
    EXPECT_EQ(panel->list()->tiles().size(), 1u);
    EXPECT_TRUE(notes->notesShown());
    // Rejecting the panel must clear notesShown before the pin part of the test starts.
    panel->reject();
    ASSERT_TRUE(waitUntil([&] { return !notes->notesShown(); }));

    ASSERT_TRUE(waitUntil([&] { return notes->pins()->placed().size() == 1; }));
    PartNotePins* layer = notes->pins();
    QTest::mouseClick(layer, Qt::LeftButton, {}, layer->pinRect(0).center());
    ASSERT_TRUE(waitUntil([&] {
        // The first panel can still be a child of the screen, so the visible one is picked.
        for (NotesPanel* p : screen->findChildren<NotesPanel*>())
            if (p->isVisible()) panel = p;
        return panel && panel->isVisible();
    }));
    // The part's one note opens at once.
    EXPECT_EQ(panel->scope(), parts[0].objectId.toStdString());
    // With exactly one note on the part, the panel opens that note directly.
    ASSERT_TRUE(panel->openId().has_value());
    EXPECT_EQ(panel->target(parts[0].objectId.toStdString()), parts[0].displayName());
    // goToPart should make the note's part the selected object in the state.
    panel->goToPart(*notes->book()->byId(*panel->openId()));
    ASSERT_TRUE(waitUntil([&] {
        return screen->state()->selectedObject() &&
               screen->state()->selectedObject()->objectId == parts[0].objectId;
    }));
}

}  // namespace
}  // namespace qv::testing

int main(int argc, char** argv) {
    // QApplication is built before the tests run, because the fixture creates and shows widgets.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
