// The open-model dialog on a real library in a temporary folder (models installed from model files
// written by the container writer), with the platform's file dialogs scripted.
#include <file_dialog/scripted_file_dialogs.h>
#include <gtest/gtest.h>
#include <model_file/model_file.h>
#include <model_import/local_model_library.h>
#include <shipgen/ship_model.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>

#include "fake_viewport_channel.h"
#include "main/library_open_dialog.h"

namespace qv {
namespace {

using testing::awaitTask;
using testing::ScriptedFileDialogs;

// Polls `done`, letting Qt handle pending events for up to 10 ms on each pass, until it holds or
// `milliseconds` (5000 by default) have passed. The result is `done()` asked once more after the
// loop, so a condition that turns true during the last pass still counts.
bool runUntil(const std::function<bool()>& done, int milliseconds = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// The real library with a remove and a list that can be made to fail as the file system would.
class FlakyLibrary : public ModelLibrary {
public:
    // Every real operation goes to `real`, a local library rooted at `root`; only the two flags
    // change behaviour.
    explicit FlakyLibrary(QString root) : real(std::move(root)) {}
    QString root() const override { return real.root(); }
    // Counts each call, failing ones too, before it may throw. The function has no `co_await` or
    // `co_return`, so it is not a coroutine and the error is thrown by the call itself, not when
    // the task is awaited.
    QCoro::Task<std::vector<LibraryEntry>> list() override {
        ++lists;
        if (failList) throw FileSystemError(real.root() + QStringLiteral(": Permission denied"));
        return real.list();
    }
    // The message begins with the entry's path. The failing-delete test checks for exactly that
    // after "Silinemedi: ".
    QCoro::Task<> remove(LibraryEntry entry) override {
        if (failRemove) throw FileSystemError(entry.path + QStringLiteral(": Device or resource busy"));
        return real.remove(std::move(entry));
    }
    // Passed straight through; imports are never made to fail here.
    std::unique_ptr<LibraryImport> startImport(bool clash, const QString& tool,
                                               const QString& source) override {
        return real.startImport(clash, tool, source);
    }
    QCoro::Task<QString> importModelFile(QString file, OnReplace onReplace) override {
        return real.importModelFile(std::move(file), std::move(onReplace));
    }

    // `lists` lets the delete test tell a reload from none: cancelling must leave it as it was,
    // and confirming must raise it by exactly one.
    LocalModelLibrary real;
    bool failList = false;
    bool failRemove = false;
    int lists = 0;
};

// Each test gets a fresh temporary folder, a library at `<temp>/models` and one scripted
// file-dialog object shared by every dialog the test opens. Answers pushed to `files->answers` are
// used in order, one per pick.
class OpenDialogTest : public ::testing::Test {
protected:
    // Installs a generated model imported from `sourceName`; returns its library folder.
    QString install(const char* sourceName, std::uint64_t seed) {
        // One package folder and one model file per seed, so several installs in one test do not
        // overwrite each other. For example, seed 3 writes `paket-3` and `model-3.quenmoor`.
        const QString package = temp.filePath(QStringLiteral("paket-%1").arg(seed));
        kv::shipgen::ShipOptions options;
        options.seed = seed;
        options.target_objects = 40;
        options.detail = 1;
        options.source_file_name = sourceName;
        kv::shipgen::writeShipPackage(package.toStdString(), options);
        const QString file = temp.filePath(QStringLiteral("model-%1.quenmoor").arg(seed));
        ModelFile::writeNow(package, file);
        // A replace callback that finishes at once and does nothing, so the import never waits on
        // it.
        OnReplace none = [](QString) -> QCoro::Task<> { co_return; };
        // Blocks until the import ends. The returned string is used by the tests as the model's
        // library folder: it is compared with a row choice's path and checked for existence after
        // a delete.
        return awaitTask(library->importModelFile(file, none));
    }

    // A shown dialog whose library list has arrived.
    std::unique_ptr<LibraryOpenDialog> open(bool anyOpen = false, QStringList openFolders = {},
                                            bool canImport = true, bool importRunning = false) {
        OpenDialogRequest request;
        request.library = library;
        request.openFolders = std::move(openFolders);
        request.anyOpen = anyOpen;
        request.canImport = canImport;
        request.importRunning = importRunning;
        // The dialog asks `files` for every platform file pick, so the tests script and inspect
        // those picks through it.
        auto dialog = std::make_unique<LibraryOpenDialog>(std::move(request), files);
        dialog->show();
        // Rows are only looked up once the list load has settled. Otherwise a row lookup could
        // miss a row that is still on its way.
        EXPECT_TRUE(runUntil([&] { return dialog->listSettled(); }));
        QCoreApplication::processEvents();  // new rows show from a queued call
        return dialog;
    }

    // Searches all descendants by object name. It returns nullptr when nothing matches, which the
    // tests use to prove that a row or button is absent.
    template <typename T = QWidget>
    static T* find(const QWidget& dialog, const QString& key) {
        return dialog.findChild<T*>(key);
    }

    // The confirmation shown over the dialog whose yes button has `yesKey`, once it is there.
    static QDialog* confirmation(const QWidget& dialog, const QString& yesKey) {
        // The confirmation's object name is the yes button's key plus "-dialog"; for example,
        // "delete-confirm" gives "delete-confirm-dialog". If none appears within the five seconds,
        // nullptr is returned and the callers' `ASSERT_NE` stops the test.
        QDialog* found = nullptr;
        runUntil([&] {
            return (found = dialog.findChild<QDialog*>(yesKey + QStringLiteral("-dialog"))) != nullptr;
        });
        return found;
    }

    // A row without a subtitle label yields an empty string. The regex checks then fail instead of
    // the test crashing.
    static QString subtitle(const QWidget& row) {
        const auto* label = row.findChild<QLabel*>(QStringLiteral("subtitle"));
        return label ? label->text() : QString();
    }

    QTemporaryDir temp;
    std::shared_ptr<FlakyLibrary> library =
        std::make_shared<FlakyLibrary>(temp.filePath(QStringLiteral("models")));
    std::shared_ptr<ScriptedFileDialogs> files = std::make_shared<ScriptedFileDialogs>();
};

// Only the file name of each entry is filled in; the prefix depends on no other field. The title
// is the name without a known extension. A prefix of the upper-cased extension plus " · " appears
// only when another entry has the same title. For example, "Gövde.3Dm" next to "Gövde.ebmx" gives
// "3DM · ", whatever the extension's case.
TEST(LibraryTwinPrefix, NamesTheKindOnlyForEntriesSharingATitle) {
    const auto entries = [](std::initializer_list<const char*> names) {
        std::vector<LibraryEntry> list;
        for (const char* name : names) list.push_back(LibraryEntry{{}, {}, QString::fromUtf8(name), 1, {}});
        return list;
    };
    struct Case {
        std::vector<LibraryEntry> entries;
        std::size_t index;
        QString prefix;
    };
    const std::vector<Case> cases{
        {entries({"blok.3dm", "blok.ebmx"}), 0, QStringLiteral("3DM · ")},
        {entries({"blok.3dm", "blok.ebmx"}), 1, QStringLiteral("EBMX · ")},
        {entries({"blok.3dm", "tek.3dm"}), 0, QString()},
        {entries({"blok.3dm"}), 0, QString()},
        // A name without a known extension is its own title: nothing is left after it.
        {entries({"blok", "blok.3dm"}), 0, QString()},
        {entries({"blok", "blok.3dm"}), 1, QStringLiteral("3DM · ")},
        {entries({"Gövde.3Dm", "Gövde.ebmx"}), 0, QStringLiteral("3DM · ")},
    };
    // A failing case prints the entry's file name, so it can be told apart from the others.
    for (const Case& c : cases)
        EXPECT_EQ(libraryTwinPrefix(c.entries, c.index), c.prefix)
            << c.entries[c.index].fileName.toStdString();
}

// The helper takes a UTC time and prints it in local time. 09:05:59 prints as "09:05": the seconds
// are dropped, not rounded up.
TEST(LibraryDate, IsLocalDayMonthYearHourMinuteWithLeadingZeros) {
    const QDateTime local(QDate(2026, 3, 7), QTime(9, 5, 59), Qt::LocalTime);
    EXPECT_EQ(libraryDate(local.toUTC()), QStringLiteral("07.03.2026 09:05"));
}

// Each of the four choices is made twice, without and with open models, on a new dialog each time.
// Then the kind and path of a row choice and a sample choice are checked.
TEST_F(OpenDialogTest, EveryChoiceCarriesTheAddFlagWhichOnlyOpenModelsOffer) {
    const QString first = install("birinci.3dm", 1);
    install("ikinci.3dm", 2);
    // The choices, each made on a fresh dialog.
    const std::vector<std::pair<const char*, std::function<void(LibraryOpenDialog&)>>> actions{
        {"row",
         [](LibraryOpenDialog& d) {
             find<QAbstractButton>(d, QStringLiteral("library-birinci.3dm"))->click();
         }},
        {"sample",
         [](LibraryOpenDialog& d) { find<QAbstractButton>(d, QStringLiteral("open-sample"))->click(); }},
        {"model file",
         [this](LibraryOpenDialog& d) {
             files->answers.push_back(QStringLiteral("/home/a/gelen.quenmoor"));
             find<QAbstractButton>(d, QStringLiteral("open-model-file"))->click();
         }},
        {"import",
         [this](LibraryOpenDialog& d) {
             files->answers.push_back(QStringLiteral("/home/a/yeni.3dm"));
             find<QAbstractButton>(d, QStringLiteral("import-file"))->click();
         }},
    };
    for (const bool anyOpen : {false, true}) {
        for (const auto& [what, act] : actions) {
            SCOPED_TRACE(std::string(what) + (anyOpen ? " with open models" : " without open models"));
            // The open folder matches no installed model, so no row is marked open and only
            // `anyOpen` decides whether the add box is offered.
            auto dialog =
                open(anyOpen, anyOpen ? QStringList{QStringLiteral("/elsewhere/x")} : QStringList{});
            auto* add = find<QCheckBox>(*dialog, QStringLiteral("open-add"));
            // The add box exists exactly when models are open.
            ASSERT_EQ(add != nullptr, anyOpen);
            // One click must make the choice carry `add == true`, so the box starts unchecked.
            if (add) add->click();
            act(*dialog);
            // Picks that go through the scripted file dialog finish later than the click, hence
            // the wait.
            ASSERT_TRUE(runUntil([&] { return dialog->choice().has_value(); }));
            EXPECT_EQ(dialog->choice()->add, anyOpen);
            // Every choice closes the dialog.
            EXPECT_FALSE(dialog->isVisible());
        }
    }
    // What each choice carries.
    auto dialog = open();
    // The title is inside the dialog too, above the list, for desktops that show no window title.
    auto* heading = find<QLabel>(*dialog, QStringLiteral("open-title"));
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->text(), QStringLiteral("Model aç"));
    EXPECT_TRUE(heading->isVisible());
    EXPECT_LT(heading->geometry().bottom(), find<QWidget>(*dialog, QStringLiteral("library-list"))->y());
    // A row click chooses at once, so the choice is read without waiting.
    find<QAbstractButton>(*dialog, QStringLiteral("library-birinci.3dm"))->click();
    EXPECT_EQ(dialog->choice()->kind, OpenChoice::Kind::folder);
    // A row choice carries the library folder that `install` returned.
    EXPECT_EQ(dialog->choice()->path, first);
    dialog = open();
    find<QAbstractButton>(*dialog, QStringLiteral("open-sample"))->click();
    EXPECT_EQ(dialog->choice()->kind, OpenChoice::Kind::sample);
}

TEST_F(OpenDialogTest, AModelFileIsPickedAmongQuenmoorFilesAndACancelledPickKeepsTheDialog) {
    auto dialog = open();
    // An empty answer acts as a cancelled pick.
    files->answers.push_back(std::nullopt);
    find<QAbstractButton>(*dialog, QStringLiteral("open-model-file"))->click();
    // Waits until the pick request is recorded, then lets the queued cancel be handled before the
    // checks.
    ASSERT_TRUE(runUntil([&] { return files->requests.size() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialog->choice().has_value());
    EXPECT_TRUE(dialog->isVisible());
    // One filter group holds both extensions.
    const std::vector<FileTypeGroup> groups{{QStringLiteral("Quenmoor modeli"), {"quenmoor", "quorvanel"}}};
    EXPECT_EQ(files->requests[0].typeGroups, groups);
    EXPECT_EQ(files->requests[0].kind, ScriptedFileDialogs::Request::Kind::open);

    files->answers.push_back(QStringLiteral("/home/a/b/gemi.quenmoor"));
    find<QAbstractButton>(*dialog, QStringLiteral("open-model-file"))->click();
    ASSERT_TRUE(runUntil([&] { return dialog->choice().has_value(); }));
    EXPECT_EQ(dialog->choice()->kind, OpenChoice::Kind::modelFile);
    EXPECT_EQ(dialog->choice()->path, QStringLiteral("/home/a/b/gemi.quenmoor"));
}

// With `hold` set, the scripted pick stays open until `answer` is called. This lets the dialog be
// closed while the pick is still open.
TEST_F(OpenDialogTest, APickThatEndsAfterTheDialogClosedChoosesNothing) {
    auto dialog = open();
    files->hold = true;
    find<QAbstractButton>(*dialog, QStringLiteral("open-model-file"))->click();
    ASSERT_TRUE(files->isOpen());
    find<QAbstractButton>(*dialog, QStringLiteral("open-close"))->click();
    EXPECT_FALSE(dialog->isVisible());
    // An answer that arrives after the close must not set a choice.
    files->answer(QStringLiteral("/home/a/gemi.quenmoor"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialog->choice().has_value());
}

// With `open1` at `<temp>/models/<id>`, `sameFolder` is `<temp>/models/../models/./<id>/`. After
// making it absolute and clean it is the same folder, so the row must still be seen as open.
TEST_F(OpenDialogTest, TheOpenEntryIsHighlightedAndMarkedOpenWithoutADeleteButton) {
    const QString open1 = install("acik.3dm", 3);
    install("kapali.3dm", 4);
    // The same folder written another way: the comparison is of absolute, clean paths.
    const QString sameFolder = QFileInfo(open1).absolutePath() + QStringLiteral("/../models/./") +
                               QFileInfo(open1).fileName() + QLatin1Char('/');
    auto dialog = open(true, {sameFolder});
    auto* openRow = find<QAbstractButton>(*dialog, QStringLiteral("library-acik.3dm"));
    auto* otherRow = find<QAbstractButton>(*dialog, QStringLiteral("library-kapali.3dm"));
    ASSERT_TRUE(openRow && otherRow);
    EXPECT_TRUE(openRow->isVisible());
    EXPECT_TRUE(openRow->property("highlighted").toBool());
    EXPECT_FALSE(otherRow->property("highlighted").toBool());
    const auto* mark = openRow->findChild<QLabel*>(QStringLiteral("library-open-mark"));
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->text(), QStringLiteral("açık"));
    // The open model offers no delete button; the closed one does, with its tooltip.
    EXPECT_EQ(find<QToolButton>(*dialog, QStringLiteral("library-delete-acik.3dm")), nullptr);
    EXPECT_EQ(otherRow->findChild<QLabel*>(QStringLiteral("library-open-mark")), nullptr);
    auto* remove = find<QToolButton>(*dialog, QStringLiteral("library-delete-kapali.3dm"));
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->toolTip(), QStringLiteral("Listeden sil"));
    // The title is the file name without its extension: "acik.3dm" shows as "acik".
    EXPECT_EQ(openRow->findChild<QLabel*>(QStringLiteral("title"))->text(), QStringLiteral("acik"));
    // A screenshot is saved only when the variable is set, into the folder it names.
    if (qEnvironmentVariableIsSet("QV_SAVE_SCREENSHOTS"))
        dialog->grab().save(qEnvironmentVariable("QV_SAVE_SCREENSHOTS") +
                            QStringLiteral("/open-dialog-rows.png"));
}

TEST_F(OpenDialogTest, TwinsOfOneTitleShowTheirKindsAndAUniqueTitleNone) {
    install("blok.3dm", 5);
    install("blok.ebmx", 6);
    install("tek.3dm", 7);
    auto dialog = open();
    // The rest of a subtitle: the object count, the word "nesne" and a date in the `libraryDate`
    // format.
    const QRegularExpression rest(QStringLiteral("^\\d+ nesne · \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d$"));
    const QString threeDm = subtitle(*find(*dialog, QStringLiteral("library-blok.3dm")));
    const QString ebmx = subtitle(*find(*dialog, QStringLiteral("library-blok.ebmx")));
    const QString single = subtitle(*find(*dialog, QStringLiteral("library-tek.3dm")));
    EXPECT_TRUE(threeDm.startsWith(QStringLiteral("3DM · "))) << threeDm.toStdString();
    EXPECT_TRUE(ebmx.startsWith(QStringLiteral("EBMX · "))) << ebmx.toStdString();
    // `mid(6)` skips the six characters of "3DM · " (three letters, space, dot, space) before
    // matching the rest.
    EXPECT_TRUE(rest.match(threeDm.mid(6)).hasMatch()) << threeDm.toStdString();
    EXPECT_TRUE(rest.match(single).hasMatch()) << single.toStdString();
    // The rows come in the library's order, newest first.
    auto* rows = find(*dialog, QStringLiteral("library-list"));
    std::vector<QString> shown;
    // Delete buttons also start with "library-", so they are filtered out and only one name per
    // row is kept.
    for (auto* row : rows->findChildren<QAbstractButton*>())
        if (row->objectName().startsWith(QStringLiteral("library-")) &&
            !row->objectName().startsWith(QStringLiteral("library-delete-")))
            shown.push_back(row->objectName());
    // The dialog's order is compared with the library's own listing, entry for entry.
    const std::vector<LibraryEntry> listed = awaitTask(library->list());
    ASSERT_EQ(shown.size(), listed.size());
    for (std::size_t i = 0; i < listed.size(); ++i)
        EXPECT_EQ(shown[i], QStringLiteral("library-") + listed[i].fileName);
}

// Besides one good model, the library holds a folder whose manifest is cut off mid-value and a
// folder without a manifest. Neither gives a row or an error line.
TEST_F(OpenDialogTest, BrokenAndForeignFoldersInTheLibraryAreSimplyNotListed) {
    install("saglam.3dm", 15);
    const QDir root(library->root());
    root.mkpath(QStringLiteral("00000000-0000-4000-8000-000000000001"));
    QFile broken(root.filePath(QStringLiteral("00000000-0000-4000-8000-000000000001/manifest.json")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The JSON stops after the key, so the manifest cannot be parsed.
    broken.write("{\"model_id\": ");
    broken.close();
    root.mkpath(QStringLiteral("yabanci"));
    auto dialog = open();
    ASSERT_TRUE(dialog->entries().has_value());
    EXPECT_EQ(dialog->entries()->size(), 1u);
    EXPECT_NE(find(*dialog, QStringLiteral("library-saglam.3dm")), nullptr);
    EXPECT_EQ(find(*dialog, QStringLiteral("library-list-error")), nullptr);
}

TEST_F(OpenDialogTest, DeletingAsksFirstAndRemovesTheFolderOnlyOnYes) {
    const QString folder = install("silinecek.3dm", 8);
    install("kalacak.3dm", 9);
    auto dialog = open();
    // The count after the first load, so that later reloads can be counted.
    const int listsBefore = library->lists;

    // "Vazgeç": nothing changes.
    find<QToolButton>(*dialog, QStringLiteral("library-delete-silinecek.3dm"))->click();
    QDialog* ask = confirmation(*dialog, QStringLiteral("delete-confirm"));
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->windowTitle(), QStringLiteral("Model silinsin mi?"));
    bool hasText = false;
    for (const QLabel* label : ask->findChildren<QLabel*>())
        hasText = hasText || label->text().startsWith(
                                 QStringLiteral("\"silinecek\" bu cihazdaki model listesinden silinecek."));
    EXPECT_TRUE(hasText);
    find<QPushButton>(*ask, QStringLiteral("delete-cancel"))->click();
    ASSERT_TRUE(
        runUntil([&] { return !dialog->findChild<QDialog*>(QStringLiteral("delete-confirm-dialog")); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(QFileInfo::exists(folder));
    // Cancelling reloads nothing.
    EXPECT_EQ(library->lists, listsBefore);
    EXPECT_TRUE(dialog->isVisible());

    // "Sil": the folder goes and the list is loaded again without it.
    find<QToolButton>(*dialog, QStringLiteral("library-delete-silinecek.3dm"))->click();
    ask = confirmation(*dialog, QStringLiteral("delete-confirm"));
    ASSERT_NE(ask, nullptr);
    find<QPushButton>(*ask, QStringLiteral("delete-confirm"))->click();
    // Waits for exactly one more load and for it to settle before the rows are checked.
    ASSERT_TRUE(runUntil([&] { return library->lists == listsBefore + 1 && dialog->listSettled(); }));
    EXPECT_EQ(find(*dialog, QStringLiteral("library-silinecek.3dm")), nullptr);
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(library->lists, listsBefore + 1);
    EXPECT_NE(find(*dialog, QStringLiteral("library-kalacak.3dm")), nullptr);
    // A successful delete leaves no error and chooses nothing; the dialog stays open.
    EXPECT_TRUE(dialog->errorText().isEmpty());
    EXPECT_FALSE(dialog->choice().has_value());
}

TEST_F(OpenDialogTest, AFailingDeleteShowsWhyAndKeepsTheRow) {
    const QString folder = install("inatci.3dm", 10);
    auto dialog = open();
    library->failRemove = true;
    find<QToolButton>(*dialog, QStringLiteral("library-delete-inatci.3dm"))->click();
    QDialog* ask = confirmation(*dialog, QStringLiteral("delete-confirm"));
    ASSERT_NE(ask, nullptr);
    find<QPushButton>(*ask, QStringLiteral("delete-confirm"))->click();
    ASSERT_TRUE(runUntil([&] { return !dialog->errorText().isEmpty(); }));
    // The message is "Silinemedi: " followed by the library's error. That error begins with the
    // folder path, as `FlakyLibrary::remove` builds it.
    EXPECT_TRUE(dialog->errorText().startsWith(QStringLiteral("Silinemedi: ") + folder))
        << dialog->errorText().toStdString();
    auto* line = find<QLabel>(*dialog, QStringLiteral("open-error"));
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->text(), dialog->errorText());
    // Waited for, since the row may be rebuilt after the failure.
    ASSERT_TRUE(runUntil([&] { return find(*dialog, QStringLiteral("library-inatci.3dm")) != nullptr; }));
    EXPECT_TRUE(QFileInfo::exists(folder));
}

TEST_F(OpenDialogTest, AFailedListSaysSoAndTheOtherChoicesStayUsable) {
    install("gorunmez.3dm", 11);
    // Every list call now throws, so the dialog can show no rows.
    library->failList = true;
    auto dialog = open();
    auto* failed = find<QLabel>(*dialog, QStringLiteral("library-list-error"));
    ASSERT_NE(failed, nullptr);
    EXPECT_TRUE(failed->text().startsWith(QStringLiteral("Model listesi okunamadı: ")))
        << failed->text().toStdString();
    EXPECT_EQ(find(*dialog, QStringLiteral("library-gorunmez.3dm")), nullptr);
    // An import has nothing to compare with and goes ahead.
    files->answers.push_back(QStringLiteral("/home/a/gorunmez.3dm"));
    find<QAbstractButton>(*dialog, QStringLiteral("import-file"))->click();
    ASSERT_TRUE(runUntil([&] { return dialog->choice().has_value(); }));
    EXPECT_EQ(dialog->choice()->kind, OpenChoice::Kind::importFile);
}

TEST_F(OpenDialogTest, AnImportPickCompareslTheFileNameWithTheLibraryAndAsksBeforeReplacing) {
    install("mevcut.3dm", 12);
    auto dialog = open();
    auto* clash = find<QCheckBox>(*dialog, QStringLiteral("import-clash"));
    // Replacing on a clash is checked by default.
    ASSERT_TRUE(clash && clash->isChecked());

    // A name that matches an entry asks; "Vazgeç" keeps the dialog open.
    files->answers.push_back(QStringLiteral("/home/a/çizimler/mevcut.3dm"));
    // The picked file name equals an installed entry's name, so a confirmation is asked first.
    find<QAbstractButton>(*dialog, QStringLiteral("import-file"))->click();
    QDialog* ask = confirmation(*dialog, QStringLiteral("replace-confirm"));
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->windowTitle(), QStringLiteral("Model güncellensin mi?"));
    const std::vector<FileTypeGroup> groups{{QStringLiteral("Model dosyası (3DM, EBMX)"), {"3dm", "ebmx"}},
                                            {QStringLiteral("Rhino 3DM"), {"3dm"}},
                                            {QStringLiteral("Cadmatic eBrowser"), {"ebmx"}}};
    // The last recorded pick was the import's, with its three filter groups.
    EXPECT_EQ(files->requests.back().typeGroups, groups);
    find<QPushButton>(*ask, QStringLiteral("replace-cancel"))->click();
    ASSERT_TRUE(
        runUntil([&] { return !dialog->findChild<QDialog*>(QStringLiteral("replace-confirm-dialog")); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialog->choice().has_value());
    EXPECT_TRUE(dialog->isVisible());

    // "Güncelle" closes with the import, the clash flag as set.
    clash->click();
    files->answers.push_back(QStringLiteral("/home/a/çizimler/mevcut.3dm"));
    find<QAbstractButton>(*dialog, QStringLiteral("import-file"))->click();
    ask = confirmation(*dialog, QStringLiteral("replace-confirm"));
    ASSERT_NE(ask, nullptr);
    find<QPushButton>(*ask, QStringLiteral("replace-confirm"))->click();
    ASSERT_TRUE(runUntil([&] { return dialog->choice().has_value(); }));
    EXPECT_EQ(dialog->choice()->kind, OpenChoice::Kind::importFile);
    EXPECT_EQ(dialog->choice()->path, QStringLiteral("/home/a/çizimler/mevcut.3dm"));
    EXPECT_FALSE(dialog->choice()->clash);

    // Another name closes at once; the part before the last "/" does not count.
    auto second = open();
    // Only "baska.3dm", the part after the last "/", is compared. The folder named "mevcut.3dm"
    // does not trigger the question, and the new dialog's box is checked again.
    files->answers.push_back(QStringLiteral("/home/mevcut.3dm/baska.3dm"));
    find<QAbstractButton>(*second, QStringLiteral("import-file"))->click();
    ASSERT_TRUE(runUntil([&] { return second->choice().has_value(); }));
    EXPECT_EQ(second->findChild<QDialog*>(QStringLiteral("replace-confirm-dialog")), nullptr);
    EXPECT_TRUE(second->choice()->clash);
}

TEST_F(OpenDialogTest, WhileAnImportRunsTheImportButtonIsDisabledAndTheRestWorks) {
    install("model.3dm", 13);
    // `importRunning` is set: only the import button is disabled, and its text says why.
    auto dialog = open(false, {}, true, true);
    auto* button = find<QPushButton>(*dialog, QStringLiteral("import-file"));
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->text(), QStringLiteral("Bir içe aktarma sürüyor"));
    EXPECT_TRUE(find<QAbstractButton>(*dialog, QStringLiteral("library-model.3dm"))->isEnabled());
    find<QAbstractButton>(*dialog, QStringLiteral("open-sample"))->click();
    EXPECT_EQ(dialog->choice()->kind, OpenChoice::Kind::sample);

    // A dialog opened with the default request has an enabled import button with its normal text.
    auto idle = open();
    EXPECT_TRUE(find<QPushButton>(*idle, QStringLiteral("import-file"))->isEnabled());
    EXPECT_EQ(find<QPushButton>(*idle, QStringLiteral("import-file"))->text(),
              QStringLiteral("3DM veya EBMX dosyası seç…"));
}

TEST_F(OpenDialogTest, WithoutTheImportToolTheDialogSaysWhereItIsLooked) {
    // With `canImport` false, neither the import button nor the clash box exists. A label says
    // where the tool is looked for.
    auto dialog = open(false, {}, false);
    EXPECT_EQ(find(*dialog, QStringLiteral("import-file")), nullptr);
    EXPECT_EQ(find(*dialog, QStringLiteral("import-clash")), nullptr);
    auto* text = find<QLabel>(*dialog, QStringLiteral("import-unavailable"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(),
              QStringLiteral("İçe aktarma aracı bulunamadı (uygulamanın yanındaki importer/kvimport); "
                             "3DM dosyası açılamıyor."));
}

// `result` is empty until `show` finishes. Its inner value is empty when the dialog ended without
// a choice.
TEST_F(OpenDialogTest, TheAppDialogYieldsTheChoiceAndNoneWhenItsParentGoesAway) {
    install("secilen.3dm", 14);
    auto parent = std::make_unique<QWidget>();
    parent->show();
    WidgetOpenModelDialog service(parent.get(), files);
    OpenDialogRequest request;
    request.library = library;
    std::optional<std::optional<OpenChoice>> result;
    auto run = [&]() -> QCoro::Task<> { result = co_await service.show(request); };
    // The task is not kept; the test watches `result` while the event loop runs.
    run();
    LibraryOpenDialog* shown = nullptr;
    ASSERT_TRUE(runUntil([&] {
        shown = parent->findChild<LibraryOpenDialog*>();
        return shown && shown->findChild<QAbstractButton*>(QStringLiteral("library-secilen.3dm"));
    }));
    EXPECT_EQ(shown->windowTitle(), QStringLiteral("Model aç"));
    EXPECT_TRUE(shown->isModal());
    shown->findChild<QAbstractButton*>(QStringLiteral("library-secilen.3dm"))->click();
    ASSERT_TRUE(runUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(result->has_value());
    EXPECT_EQ((*result)->kind, OpenChoice::Kind::folder);

    result.reset();
    run();
    ASSERT_TRUE(runUntil([&] { return parent->findChild<LibraryOpenDialog*>() != nullptr; }));
    // Destroying the parent destroys the dialog with it, and `show` must then finish with no
    // choice.
    parent.reset();
    ASSERT_TRUE(runUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(result->has_value());
}

}  // namespace
}  // namespace qv

// Widgets need a `QApplication` before any test runs. Unlike the in-host tests, this runner sets
// up no private data home.
int main(int argc, char** argv) {
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
