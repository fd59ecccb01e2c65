// Notes and sharing on the real viewer screen over a scripted viewport, signed in (or not) on the
// company test server in this process: which note book a model gets, the book's messages, notes from
// the selection dock, exporting the active model (the reference question, the save dialog, quiet
// exports, one export at a time), publishing it (no session, the private temporary folder, the
// stored file) and the panel's company models button.
#include <company_server/account_store.h>
#include <company_server/server_errors.h>
#include <company_server/session_controller.h>
#include <company_test_server/company_test_server.h>
#include <company_test_server/notes_sync_service.h>
#include <company_test_server/test_model_store.h>
#include <embedding/texture_registrar.h>
#include <file_dialog/scripted_file_dialogs.h>
#include <firm_models/firm_models_dialog.h>
#include <gtest/gtest.h>
#include <l10n/tr.h>
#include <model_file/model_file.h>
#include <model_import/import_failure.h>
#include <model_import/local_model_library.h>
#include <model_package/model_package.h>
#include <notes_panel/notes_panel.h>
#include <scene/scene_model.h>
#include <sign_in_gate/session_scope.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QDialog>
#include <QDirIterator>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <fstream>
#include <nlohmann/json.hpp>

#include "main/ship_reference_dialogs.h"
#include "main/viewer_notes.h"
#include "main/viewer_screen.h"
#include "main/viewer_screen_state.h"
#include "main/viewer_sharing.h"
#include "screen_fixture.h"

namespace qv::testing {
namespace {

using namespace std::chrono_literals;

const std::string kPassword = "deniz-feneri-7";

// A task started now and run by the event loop; the test acts on dialogs while it waits.
template <typename T>
struct Started {
    explicit Started(QCoro::Task<T> task) {
        runner = [](Started* self, QCoro::Task<T> t) -> QCoro::Task<> {
            try {
                if constexpr (std::is_void_v<T>) {
                    co_await std::move(t);
                    self->value = true;
                } else {
                    self->value = co_await std::move(t);
                }
            } catch (...) {
                self->error = std::current_exception();
            }
            self->done = true;
        }(this, std::move(task));
    }
    bool finished() {
        return waitUntil([this] { return done; }, 10000);
    }
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
    bool done = false;
    std::optional<QCoro::Task<>> runner;
};

QDialog* shownDialog(const QString& key) {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->objectName() == key) return qobject_cast<QDialog*>(widget);
    return nullptr;
}

// Every file below `folder`, as paths relative to it.
QStringList filesBelow(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) files << QDir(folder).relativeFilePath(it.next());
    return files;
}

QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

QByteArray bytesOf(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void setModelId(const QString& folder, const std::string& id) {
    const std::string path = (folder + QStringLiteral("/manifest.json")).toStdString();
    nlohmann::ordered_json manifest = nlohmann::ordered_json::parse(std::ifstream(path));
    manifest["model_id"] = id;
    std::ofstream(path) << manifest.dump();
}

struct BookMade {
    std::optional<std::filesystem::path> folder;
    NoteLevel level;
    std::string user, model, name, owner;
    NoteBook::SyncSender sender;
    QPointer<NoteBook> book;
    // The book made before this one was already disposed (or gone) when this one was made.
    bool previousClosed = true;
};

class SharingScreen : public ::testing::Test {
protected:
    SharingScreen() {
        // The publish folder lies under the temporary folder; a private one shows what is left.
        tmp = temp.filePath(QStringLiteral("tmp"));
        QDir().mkpath(tmp);
        oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(tmp));
        // Downloads go to the user's cache folder: a private one here.
        oldCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(temp.filePath(QStringLiteral("cache"))));
        kv::shipgen::ShipOptions options;
        options.source_file_name = "blok.B12.3dm";
        sample = writeSmallShip(temp.filePath(QStringLiteral("sample")), 30, options);
        other = writeSmallShip(temp.filePath(QStringLiteral("other")), 20);
        // The generator gives every ship the same id; this one is another model.
        setModelId(other, "0b5e7c2a-9d41-4f6e-8a3b-2c7d9e1f4a60");
        const std::tuple<const char*, const char*, const char*, const char*> users[] = {
            {"ayse", "Ayşe Kaya", "lead", "admin"}, {"mert", "", "read", "user"}};
        for (const auto& [user, name, level, role] : users) {
            test::TestAccount account;
            account.firm = "DEMO";
            account.license = "lic-demo";
            account.customer = "Demo Tersanesi";
            account.user = user;
            account.name = name;
            account.notes = level;
            account.role = role;
            server.addAccount(account, kPassword);
        }
        channel->responder = [](const std::string& method, const EncodableMap& arguments) -> EncodableValue {
            if (method == "loadPackage") return loadPackageReply(30, 300, 3.0);
            return liveViewportReply(method, arguments);
        };
    }

    ~SharingScreen() override {
        screen.reset();
        host.reset();
        for (const auto& [name, old] : {std::pair{"TMPDIR", oldTmp}, std::pair{"XDG_CACHE_HOME", oldCache}}) {
            if (old.isNull())
                qunsetenv(name);
            else
                qputenv(name, old);
        }
    }

    std::unique_ptr<SessionController> signIn(const std::string& user) {
        const auto file = std::filesystem::path(temp.path().toStdString()) / (user + ".json");
        AccountStore store(file);
        const DeviceIdentity identity(std::string(64, user[0]), "test-" + user);
        const DeviceKeyPair key = awaitTask(store.deviceKey(identity));
        CompanyServerClient client(
            identity, key,
            CompanyServerSettings::fromValues(server.baseAddress().toString().toStdString(),
                                              server.publicKeyBase64()),
            "0.1.14", {3000ms, 3000ms, 3000ms});
        auto signedIn = std::make_unique<SessionController>(std::move(client), store);
        awaitTask(signedIn->login("DEMO", user, kPassword));
        EXPECT_TRUE(signedIn->token().has_value());
        return signedIn;
    }

    // Opens the screen on `path` (none: the sample), signed in as `user` when given, `width` wide.
    void open(std::optional<QString> path, std::optional<std::string> user = std::nullopt, int width = 1100) {
        if (user) controller = signIn(*user);
        ViewerServices services = screenServices(channel, sample);
        services.folderFiles = std::make_shared<PlaceholderModelFolderFiles>();
        const QString libraryRoot = temp.filePath(QStringLiteral("library"));
        services.makeLibrary = [libraryRoot]() -> QCoro::Task<std::shared_ptr<ModelLibrary>> {
            co_return std::make_shared<LocalModelLibrary>(libraryRoot);
        };
        services.fileDialogs = dialogs;
        services.referenceDialogs = references;
        services.showMessage = [this](const QString& text, std::chrono::milliseconds) {
            messages.push_back(text);
        };
        services.makeNoteBook = [this](std::optional<std::filesystem::path> folder, NoteLevel level,
                                       std::string user, std::string model, std::string name,
                                       std::string owner, NoteBook::SyncSender sender) {
            BookMade made{folder, level, user, model, name, owner, sender, nullptr, true};
            if (!books.empty() && books.back().book) made.previousClosed = books.back().book->disposed();
            NoteBook::Timing timing;
            timing.syncInterval = 1h;
            auto book = std::make_unique<NoteBook>(folder, level, user, model, name, owner, sender, timing);
            made.book = book.get();
            books.push_back(made);
            return book;
        };
        screen = std::make_unique<ViewerScreen>(path, std::move(services), &textures);
        host = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        if (controller) {
            // The screen goes under the session's scope before anything asks for a session.
            layout->addWidget(new SessionScope(controller.get(), screen.get(), host.get()));
        } else {
            layout->addWidget(screen.get());
        }
        host->resize(width, 700);
        host->show();
        ASSERT_TRUE(waitUntil([&] { return screen->state()->activeModel() != nullptr; }));
        notes = ViewerNotes::of(*screen);
        sharing = ViewerSharing::of(*screen);
        ASSERT_TRUE(notes && sharing);
        ASSERT_TRUE(waitUntil([&] { return notes->book() != nullptr; }));
    }

    // Parts of the first model with a box and a mesh.
    std::vector<ModelObject> parts() const {
        std::vector<ModelObject> found;
        const auto model = screen->state()->openScene().models().front();
        for (int id = 1; id <= model->package()->objectCount(); ++id) {
            auto object = model->objectBySceneId(model->idBase() + id);
            if (object && object->hasMesh && object->boundsMinMm && object->boundsMaxMm)
                found.push_back(*object);
        }
        return found;
    }

    // Clicks a button of the shown reference question.
    static bool answerReference(const char* button) {
        QDialog* question = nullptr;
        if (!waitUntil([&] { return (question = shownDialog(QStringLiteral("share-reference-dialog"))); }))
            return false;
        if (QString::fromLatin1(button) == QLatin1String("dismiss")) {
            question->reject();
        } else {
            auto* pressed = question->findChild<QPushButton*>(QString::fromLatin1(button));
            if (!pressed) return false;
            QTest::mouseClick(pressed, Qt::LeftButton);
        }
        return waitUntil([] { return !shownDialog(QStringLiteral("share-reference-dialog")); });
    }

    QTemporaryDir temp;
    QString tmp;
    QByteArray oldTmp, oldCache;
    QString sample, other;
    test::CompanyTestServer server{test::CompanyTestServer::Options{}};
    test::NotesSyncService noteService{server};
    std::unique_ptr<SessionController> controller;
    std::shared_ptr<FakeViewportChannel> channel = std::make_shared<FakeViewportChannel>();
    std::shared_ptr<ScriptedFileDialogs> dialogs = std::make_shared<ScriptedFileDialogs>();
    struct References : ShipReferenceDialogs {
        QCoro::Task<std::optional<ShipReference>> show(std::optional<BoundsMm>, BowAxis,
                                                       std::optional<ShipReference>,
                                                       std::optional<BoundsMm>) override {
            ++shown;
            std::optional<ShipReference> given = answer;
            co_return given;
        }
        int shown = 0;
        std::optional<ShipReference> answer;
    };
    std::shared_ptr<References> references = std::make_shared<References>();
    std::vector<QString> messages;
    std::vector<BookMade> books;
    embedding::TextureRegistrar textures;
    std::unique_ptr<QWidget> host;
    std::unique_ptr<ViewerScreen> screen;
    ViewerNotes* notes = nullptr;
    ViewerSharing* sharing = nullptr;
};

TEST(SharingNames, ProposedExportAndPublishFileNames) {
    const std::pair<const char*, const char*> proposals[] = {{"a.b.3dm", "a.b.quenmoor"},
                                                             {"gemi_blok_B12.ebmx", "gemi_blok_B12.quenmoor"},
                                                             {"adsiz", "adsiz.quenmoor"},
                                                             {"blok.", "blok..quenmoor"},
                                                             // Folders in a package's source name never
                                                             // reach the save dialog.
                                                             {"../../../home/x/.config/autostart/hull.3dm",
                                                              "hull.quenmoor"},
                                                             {"C:\\tersane\\..\\blok.B12.3dm", "blok.B12.quenmoor"},
                                                             {"tersane/v2.1/blok", "blok.quenmoor"}};
    for (const auto& [source, proposed] : proposals)
        EXPECT_EQ(ViewerSharing::exportFileName(QString::fromUtf8(source)), QString::fromUtf8(proposed))
            << source;
    const std::pair<const char*, const char*> typed[] = {{"/x/gemi", "/x/gemi.quenmoor"},
                                                         {"/x/gemi.QUENMOOR", "/x/gemi.QUENMOOR"},
                                                         {"/x/gemi.quenmoor", "/x/gemi.quenmoor"},
                                                         {"/x/gemi.3dm", "/x/gemi.3dm.quenmoor"}};
    for (const auto& [path, written] : typed)
        EXPECT_EQ(ViewerSharing::withModelExtension(QString::fromUtf8(path)), QString::fromUtf8(written))
            << path;
    const std::pair<const char*, const char*> ids[] = {
        {"1f0c6a1e-2b7d-4c1e-9a55-0d3c5e7f9a21", "yayin-1f0c6a1e-2b7d-4c1e-9a55-0d3c5e7f9a21.quenmoor"},
        {"../../x", "yayin.quenmoor"},
        {"a/b", "yayin.quenmoor"},
        {"", "yayin.quenmoor"}};
    for (const auto& [id, name] : ids)
        EXPECT_EQ(ViewerSharing::publishFileName(QString::fromUtf8(id)), QString::fromUtf8(name)) << id;
}

// Which book each opening makes: local for the sample and without a session, shared with the
// session's level, names and owner otherwise; the old book is disposed before the next is made.
TEST_F(SharingScreen, TheNoteBookOfEachOpening) {
    struct Row {
        std::optional<std::string> user;
        bool library;  // a model with a folder rather than the sample
        bool shared;
        NoteLevel level;
        std::string userName, name, owner;
    };
    const Row rows[] = {
        {std::nullopt, false, false, NoteLevel::lead, "", qv::tr("Ben").toStdString(), ""},
        {std::nullopt, true, false, NoteLevel::lead, "", qv::tr("Ben").toStdString(), ""},
        {"ayse", false, false, NoteLevel::lead, "", qv::tr("Ben").toStdString(), ""},
        {"ayse", true, true, NoteLevel::lead, "ayse", "Ayşe Kaya", "lic-demo/ayse"},
        {"mert", true, true, NoteLevel::read, "mert", "mert", "lic-demo/mert"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.user.value_or("-") + (row.library ? " library" : " sample"));
        books.clear();
        screen.reset();
        host.reset();
        controller.reset();
        open(row.library ? std::optional<QString>(other) : std::nullopt, row.user);
        ASSERT_EQ(books.size(), 1u);
        const BookMade& made = books.front();
        EXPECT_EQ(made.book.data(), notes->book());
        EXPECT_EQ(bool(made.sender), row.shared);
        EXPECT_EQ(made.folder.has_value(), row.library);
        EXPECT_EQ(made.level, row.level);
        EXPECT_EQ(made.user, row.userName);
        EXPECT_EQ(made.name, row.name);
        EXPECT_EQ(made.owner, row.owner);
        EXPECT_EQ(made.model, screen->state()->activeModel()->package()->modelId().toStdString());
    }

    // Another model opened in its place: a new book, made after the old one was disposed.
    awaitTask(screen->state()->openModel(sample));
    ASSERT_TRUE(waitUntil([&] { return books.size() == 2; }));
    EXPECT_TRUE(books[1].previousClosed);
    EXPECT_FALSE(books[0].book);
    EXPECT_EQ(notes->book(), books[1].book.data());

    // The session ends: the shared book's sender can no longer reach the server.
    NoteBook::SyncSender sender = books[1].sender;
    ASSERT_TRUE(sender);
    awaitTask(controller->signOut());
    EXPECT_THROW(awaitTask(sender(books[1].model, 0, nlohmann::ordered_json::array())), ServerUnreachable);
}

// A model added beside keeps the first model's book; the first model leaving closes it, so no note
// lands in a model that left.
TEST_F(SharingScreen, TheBookGoesWithItsModel) {
    open(sample);
    NoteBook* book = notes->book();
    awaitTask(screen->state()->openModel(other, /*add=*/true));
    ASSERT_EQ(screen->state()->openScene().models().size(), 2u);
    EXPECT_EQ(notes->book(), book);
    EXPECT_EQ(books.size(), 1u);
    awaitTask(screen->state()->removeModel(screen->state()->openScene().models().front()));
    ASSERT_TRUE(waitUntil([&] { return notes->book() == nullptr; }));
    EXPECT_TRUE(notes->notePins().empty());
    EXPECT_EQ(books.size(), 1u);
    EXPECT_FALSE(books.front().book);
}

// Refused notes come back as one line per distinct message, held while the notes panel shows.
TEST_F(SharingScreen, RefusedNotesShowOnceAfterThePanelCloses) {
    open(sample, "ayse");
    NoteBook* book = notes->book();
    ASSERT_TRUE(book->shared());
    const std::vector<ModelObject> part = parts();
    ASSERT_FALSE(part.empty());
    Started<void> panel(notes->showNotes());
    ASSERT_TRUE(waitUntil([&] { return notes->notesShown(); }));
    for (int i = 0; i < 3; ++i) noteService.refuseNextOp("Bu parça kilitli.");
    for (int i = 0; i < 3; ++i)
        book->create(part[0].objectId.toStdString(), NoteKind::issue, 0, NoteVisibility::firm, "", "Not");
    ASSERT_TRUE(waitUntil(
        [&] { return book->rejected().size() >= 3 && book->outbox().empty() && !book->syncing(); }));
    EXPECT_TRUE(messages.empty());
    for (NotesPanel* shown : host->findChildren<NotesPanel*>())
        if (shown->isVisible()) shown->reject();
    ASSERT_TRUE(panel.finished());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.front(), qv::tr("Bu parça kilitli."));
    EXPECT_TRUE(book->rejected().empty());
}

// The dock's note button on a narrow screen: a reader is told, a writer gets the editor and the
// note lands on the part.
TEST_F(SharingScreen, TheDockNoteButtonAddsANoteOnThePart) {
    open(other, "mert", 800);
    const ModelObject part = parts().front();
    awaitTask(screen->state()->selectPart(part.renderId));
    QAbstractButton* button = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        button = screen->findChild<QAbstractButton*>(QStringLiteral("dock-note"));
        return button && button->isVisible();
    }));
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !messages.empty(); }));
    EXPECT_EQ(messages.back(),
              qv::tr("Not yazma yetkiniz yok. Firmanızın yöneticisi panelden yetki verebilir."));
    EXPECT_EQ(shownDialog(QStringLiteral("note-dialog")), nullptr);

    screen.reset();
    host.reset();
    controller.reset();
    messages.clear();
    open(other, "ayse", 800);
    awaitTask(screen->state()->selectPart(part.renderId));
    ASSERT_TRUE(waitUntil([&] {
        button = screen->findChild<QAbstractButton*>(QStringLiteral("dock-note"));
        return button && button->isVisible();
    }));
    QTest::mouseClick(button, Qt::LeftButton);
    QDialog* editor = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (editor = shownDialog(QStringLiteral("note-dialog"))); }));
    QTest::keyClicks(editor->findChild<QPlainTextEdit*>(QStringLiteral("note-text")),
                     QStringLiteral("Kaynak eksik"));
    QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("note-save")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !notes->notesOf(part).empty(); }));
    EXPECT_EQ(notes->notesOf(part).front().text, "Kaynak eksik");
    EXPECT_TRUE(messages.empty());
}

// The panel's export button on a model without a ship reference: the question first; going on
// leads to the save dialog with the proposed name, dismissing it ends the export.
TEST_F(SharingScreen, ExportAsksAboutTheReferenceThenWhere) {
    open(std::nullopt);
    QAbstractButton* button = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        button = screen->findChild<QAbstractButton*>(QStringLiteral("export-model"));
        return button && button->isVisible();
    }));
    // Dismissed: nothing is asked or written.
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(answerReference("dismiss"));
    QTest::qWait(50);
    EXPECT_TRUE(dialogs->requests.empty());
    EXPECT_FALSE(sharing->exporting());

    // Going on: the save dialog proposes the source name; a name typed without extension gets it.
    const QString target = temp.filePath(QStringLiteral("gemi"));
    dialogs->answers.push_back(target);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(answerReference("share-reference-skip"));
    ASSERT_TRUE(waitUntil(
        [&] { return QFile::exists(target + QStringLiteral(".quenmoor")) && !sharing->exporting(); }));
    ASSERT_EQ(dialogs->requests.size(), 1u);
    EXPECT_EQ(dialogs->requests[0].kind, ScriptedFileDialogs::Request::Kind::save);
    EXPECT_EQ(dialogs->requests[0].suggestedName, QStringLiteral("blok.B12.quenmoor"));
    EXPECT_EQ(dialogs->requests[0].typeGroups,
              (std::vector<FileTypeGroup>{{qv::tr("Quenmoor modeli"), {QStringLiteral("quenmoor")}}}));
    ASSERT_TRUE(waitUntil([&] { return !messages.empty(); }));
    EXPECT_EQ(messages.back(),
              qv::tr(QStringLiteral("Model kaydedildi: ") + target + QStringLiteral(".quenmoor")));
    EXPECT_TRUE(bytesOf(target + QStringLiteral(".quenmoor")).startsWith(QByteArray("QUORVANEL\0", 10)));

    // Described now: the reference dialog runs and, once the model has a reference, the export goes on.
    awaitTask(screen->state()->chooseBow(BowAxis::plusX));
    references->answer = ShipReference{};
    const QString second = temp.filePath(QStringLiteral("ikinci.quenmoor"));
    dialogs->answers.push_back(second);
    Started<bool> described(sharing->exportModel());
    ASSERT_TRUE(answerReference("share-reference-setup"));
    ASSERT_TRUE(described.finished());
    EXPECT_EQ(described.value, true);
    EXPECT_EQ(references->shown, 1);
    EXPECT_TRUE(QFile::exists(second));
    // With a reference nothing is asked any more.
    dialogs->answers.push_back(temp.filePath(QStringLiteral("ucuncu.quenmoor")));
    EXPECT_TRUE(awaitTask(sharing->exportModel()));
    EXPECT_EQ(shownDialog(QStringLiteral("share-reference-dialog")), nullptr);
}

// Quiet exports say nothing on success but still report a failure; one export runs at a time.
TEST_F(SharingScreen, QuietFailingAndOverlappingExports) {
    open(std::nullopt);
    const QString target = temp.filePath(QStringLiteral("sessiz.quenmoor"));
    EXPECT_TRUE(awaitTask(sharing->exportModel(target, true)));
    EXPECT_TRUE(messages.empty());

    EXPECT_FALSE(
        awaitTask(sharing->exportModel(temp.filePath(QStringLiteral("yok/klasor/x.quenmoor")), true)));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].startsWith(qv::tr(QStringLiteral("Model dosyası yazılamadı: x")).chopped(1)))
        << messages[0].toStdString();

    // While one export runs a second one gives false at once.
    const QByteArray before = bytesOf(target);
    Started<bool> first(sharing->exportModel(temp.filePath(QStringLiteral("bir.quenmoor")), true));
    EXPECT_TRUE(sharing->exporting());
    EXPECT_FALSE(awaitTask(sharing->exportModel(target, true)));
    ASSERT_TRUE(first.finished());
    EXPECT_EQ(first.value, true);
    EXPECT_FALSE(sharing->exporting());
    EXPECT_EQ(bytesOf(target), before);
    EXPECT_TRUE(QFile::exists(temp.filePath(QStringLiteral("bir.quenmoor"))));
}

TEST_F(SharingScreen, PublishingWithoutASessionFailsBeforeAnything) {
    open(std::nullopt);
    Started<void> publishing(sharing->publishActiveModel({}));
    ASSERT_TRUE(publishing.finished());
    ASSERT_TRUE(publishing.error);
    EXPECT_THROW(std::rethrow_exception(publishing.error), ServerUnreachable);
    EXPECT_EQ(shownDialog(QStringLiteral("share-reference-dialog")), nullptr);
    EXPECT_TRUE(dialogs->requests.empty());
    EXPECT_TRUE(entriesOf(tmp).isEmpty());
    // Without a session the panel offers no company models.
    auto* firm = screen->findChild<QWidget*>(QStringLiteral("firm-models-open"));
    ASSERT_NE(firm, nullptr);
    EXPECT_FALSE(firm->isVisible());
}

// The upload holds exactly the exported file; the private temporary folder goes after success and
// after a refused upload.
TEST_F(SharingScreen, PublishingUploadsTheExportAndLeavesNoFile) {
    open(std::nullopt, "ayse");
    awaitTask(screen->state()->chooseBow(BowAxis::plusX));
    screen->state()->setReference(screen->state()->activeModel(), ShipReference{});
    const std::string id = screen->state()->activeModel()->package()->modelId().toStdString();

    std::vector<std::pair<std::int64_t, std::int64_t>> progress;
    QStringList during;
    awaitTask(sharing->publishActiveModel([&](std::int64_t done, std::int64_t total) {
        progress.emplace_back(done, total);
        if (during.isEmpty()) during = filesBelow(tmp);
    }));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front().first, 0);
    EXPECT_EQ(progress.back().first, progress.back().second);
    // While it ran, the one file lay in a private folder of its own.
    ASSERT_EQ(during.size(), 1);
    EXPECT_EQ(QFileInfo(during[0]).fileName(), QString::fromStdString("yayin-" + id + ".quenmoor"));
    EXPECT_TRUE(entriesOf(tmp).isEmpty());

    const QString exported = temp.filePath(QStringLiteral("karsilastir.quenmoor"));
    ASSERT_TRUE(awaitTask(sharing->exportModel(exported, true)));
    const std::optional<QByteArray> stored = server.modelStore().fileOf(id);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(QCryptographicHash::hash(*stored, QCryptographicHash::Sha256),
              QCryptographicHash::hash(bytesOf(exported), QCryptographicHash::Sha256));

    // A refused upload: the error reaches the caller and the folder is gone all the same.
    server.modelStore().setQuota(10);
    EXPECT_THROW(awaitTask(sharing->publishActiveModel({})), ServerRefusal);
    EXPECT_TRUE(entriesOf(tmp).isEmpty());
}

// A model id that reads as a path names nothing outside the private folder.
TEST_F(SharingScreen, AModelIdNeverNamesAPath) {
    setModelId(sample, "../../x");
    open(std::nullopt, "ayse");
    ASSERT_EQ(screen->state()->activeModel()->package()->modelId(), QStringLiteral("../../x"));
    QStringList seen;
    struct stat folderMode {};
    server.handle("/v1/models/begin", [&](const nlohmann::ordered_json&) -> nlohmann::ordered_json {
        seen = filesBelow(tmp);
        if (!seen.isEmpty())
            ::stat(QFile::encodeName(QFileInfo(tmp + QLatin1Char('/') + seen[0]).path()).constData(),
                   &folderMode);
        throw test::Refusal("bad_request", "Geçersiz model");
    });
    Started<void> publishing(sharing->publishActiveModel({}));
    ASSERT_TRUE(answerReference("share-reference-skip"));
    ASSERT_TRUE(publishing.finished());
    EXPECT_TRUE(publishing.error);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].count(QLatin1Char('/')), 1) << seen[0].toStdString();
    EXPECT_EQ(QFileInfo(seen[0]).fileName(), QStringLiteral("yayin.quenmoor"));
    EXPECT_EQ(folderMode.st_mode & 0777, 0700u);
    EXPECT_TRUE(entriesOf(tmp).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(temp.filePath(QStringLiteral("x"))));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(tmp).dir().filePath(QStringLiteral("x"))));
}

// Signed in, the panel's company models button opens the dialog, which offers publishing the open
// model under its name; downloading another user's model opens it in place of the sample, and the
// downloaded file does not stay.
TEST_F(SharingScreen, TheCompanyModelsDownloadAndOpen) {
    const QString published = temp.filePath(QStringLiteral("mert.quenmoor"));
    ModelFile::writeNow(other, published);
    const std::string otherId = ModelPackage::load(other)->modelId().toStdString();
    server.modelStore().put(otherId, "gemi_blok_B12.3dm", bytesOf(published), 20, "mert", 1738562700);

    open(std::nullopt, "ayse");
    QAbstractButton* button = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        button = screen->findChild<QAbstractButton*>(QStringLiteral("firm-models-open"));
        return button && button->isVisible();
    }));
    QTest::mouseClick(button, Qt::LeftButton);
    FirmModelsDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        dialog = host->findChild<FirmModelsDialog*>();
        return dialog && dialog->isVisible() && dialog->models().has_value();
    })) << (dialog ? dialog->errorText().value_or(QStringLiteral("-")).toStdString()
                   : std::string("no dialog"));
    auto* publish = dialog->findChild<QPushButton*>(QStringLiteral("firm-models-publish"));
    ASSERT_NE(publish, nullptr);
    EXPECT_TRUE(publish->isVisible());
    EXPECT_TRUE(publish->text().contains(QStringLiteral("blok.B12.3dm"))) << publish->text().toStdString();
    ASSERT_EQ(dialog->models()->size(), 1u);

    auto* download = dialog->findChild<QAbstractButton*>(QStringLiteral("firm-model-download-") +
                                                         QString::fromStdString(otherId));
    ASSERT_NE(download, nullptr);
    QTest::mouseClick(download, Qt::LeftButton);
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto active = screen->state()->activeModel();
            return active && active->package()->modelId().toStdString() == otherId &&
                   screen->state()->openScene().models().size() == 1;
        },
        10000));
    EXPECT_FALSE(host->findChild<FirmModelsDialog*>());
    // The model now lives in the library; the downloaded file is gone.
    EXPECT_TRUE(screen->state()->activeModel()->path().startsWith(temp.filePath(QStringLiteral("library"))));
    EXPECT_TRUE(filesBelow(defaultDownloadFolder()).isEmpty())
        << filesBelow(defaultDownloadFolder()).join(' ').toStdString();
    EXPECT_TRUE(defaultDownloadFolder().startsWith(temp.filePath(QStringLiteral("cache"))));
    // Opened on its own, it has its own (shared) note book.
    ASSERT_TRUE(waitUntil([&] { return notes->book() && notes->book()->model() == otherId; }));
    EXPECT_TRUE(notes->book()->shared());
}

}  // namespace
}  // namespace qv::testing

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
