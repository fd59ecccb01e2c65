// The real program, signed in on the company test server, on the generated sample: a person saves
// the model as a file from the panel (answering the reference question), publishes it from the
// company models dialog (the server then holds the same file), downloads a model another user
// published and finds it open in the viewer, where that user's next note arrives marked new.
#include <company_test_server/app_sign_in.h>
#include <company_test_server/notes_sync_service.h>
#include <company_test_server/test_model_store.h>
#include <firm_models/firm_models_dialog.h>
#include <gtest/gtest.h>
#include <model_file/model_file.h>
#include <model_package/model_package.h>
#include <shipgen/ship_model.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app_window.h"
#include "host_plugins.h"
#include "in_host.h"
#include "in_host_main.h"
#include "in_host_menu.h"

namespace {

using qv::test::kStageData;
using qv::test::runUntil;
using qv::test::shownChild;
using qv::test::statusLine;
using qv::test::tap;

QDialog* shownDialog(const char* key) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == QLatin1String(key)) return qobject_cast<QDialog*>(w);
    return nullptr;
}

// A shown child of `root` with this key, or null. (The program's own classes live in its module, so
// tests find its widgets by key and Qt class only.)
template <typename T>
T* visibleChild(QWidget* root, const char* key) {
    for (T* w : root->findChildren<T*>(QLatin1String(key)))
        if (w->isVisible()) return w;
    return nullptr;
}

QString labelText(QWidget* root, const char* key) {
    auto* label = visibleChild<QLabel>(root, key);
    return label ? label->text() : QString();
}

QByteArray sha256Of(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

QByteArray bytesOf(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Answers the reference question with "Böyle devam et".
bool goOnWithoutReference() {
    QDialog* question = nullptr;
    if (!runUntil([&] { return (question = shownDialog("share-reference-dialog")) != nullptr; }, 10000))
        return false;
    auto* skip = question->findChild<QPushButton*>(QStringLiteral("share-reference-skip"));
    if (!skip) return false;
    QTest::mouseClick(skip, Qt::LeftButton);
    return runUntil([] { return shownDialog("share-reference-dialog") == nullptr; }, 5000);
}

// A model another user published: a small generated ship with its own id, as a model file.
struct OtherModel {
    std::string id = "4c2e9a71-0f3b-4d6a-b8e5-7a1c3d9f2b60";
    QByteArray file;
};

OtherModel makeOtherModel(const QString& folder) {
    OtherModel model;
    kv::shipgen::ShipOptions options;
    options.target_objects = 40;
    options.detail = 1;
    options.source_file_name = "mert_blok_C4.3dm";
    kv::shipgen::writeShipPackage(folder.toStdString(), options);
    const std::string manifestPath = (folder + QStringLiteral("/manifest.json")).toStdString();
    nlohmann::ordered_json manifest = nlohmann::ordered_json::parse(std::ifstream(manifestPath));
    manifest["model_id"] = model.id;
    std::ofstream(manifestPath) << manifest.dump();
    const QString file = folder + QStringLiteral(".quenmoor");
    qv::ModelFile::writeNow(folder, file);
    model.file = bytesOf(file);
    return model;
}

TEST(SharingInHost, ExportPublishDownloadAndOpen) {
    QTemporaryDir temp;
    // Downloads go to the user's cache folder: a private one for this run.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(temp.filePath(QStringLiteral("cache"))));
    qv::test::AppSignIn signIn;
    qv::test::NotesSyncService noteService(signIn.server());
    quorvanel_host::AppWindow window(embedding::EngineProject{kStageData, {}},
                                     &quorvanel_host::RegisterHostPlugins);
    ASSERT_TRUE(window.OpenWindow(QStringLiteral("Quenmoor"), QPoint(10, 10), QSize(1100, 760)))
        << window.ErrorText();
    ASSERT_TRUE(signIn.signIn(window)) << signIn.failure();
    const QRegularExpression loaded(QStringLiteral("^gemi_blok_B12\\.3dm · \\d+ (nesne|objects)"));
    ASSERT_TRUE(runUntil([&] { return loaded.match(statusLine(window)).hasMatch(); }))
        << statusLine(window).toStdString();
    ASSERT_TRUE(qv::test::closeGuide(window));

    // Save as a file: the sample has no ship reference, so the question comes first.
    tap(shownChild<QToolButton>(window, QStringLiteral("export-model")));
    ASSERT_TRUE(goOnWithoutReference());
    QFileDialog* dialog = nullptr;
    ASSERT_TRUE(runUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(widget); d && d->isVisible()) dialog = d;
        return dialog != nullptr;
    }));
    EXPECT_EQ(QFileInfo(dialog->selectedFiles().value(0)).fileName(),
              QStringLiteral("gemi_blok_B12.quenmoor"));
    dialog->setDirectory(temp.path());
    auto* nameField = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(nameField, nullptr);
    nameField->selectAll();
    QTest::keyClicks(nameField, QStringLiteral("paylasim"));
    QMetaObject::invokeMethod(dialog, "accept");
    const QString exported = temp.filePath(QStringLiteral("paylasim.quenmoor"));
    ASSERT_TRUE(runUntil([&] {
        auto* snack = window.findChild<QWidget*>(QStringLiteral("snack-bar-text"));
        return QFileInfo::exists(exported) && snack && snack->property("text").toString().contains(exported);
    }));
    qv::test::saveScreenshot(window, QStringLiteral("1-exported.png"));

    // Publish from the company models dialog: progress, then the refreshed list shows the model.
    tap(shownChild<QToolButton>(window, QStringLiteral("firm-models-open")));
    QDialog* firm = nullptr;
    ASSERT_TRUE(runUntil([&] {
        firm = shownDialog("firm-models-dialog");
        return firm && visibleChild<QLabel>(firm, "firm-models-empty");
    }));
    auto* publish = visibleChild<QPushButton>(firm, "firm-models-publish");
    ASSERT_NE(publish, nullptr);
    // The button names the open model; a text too long for the dialog is cut with "…" and kept whole
    // in its tool tip.
    EXPECT_TRUE(publish->toolTip().contains(QStringLiteral("gemi_blok_B12.3dm")))
        << publish->toolTip().toStdString();
    QTest::mouseClick(publish, Qt::LeftButton);
    ASSERT_TRUE(goOnWithoutReference());
    bool progressShown = false;
    QWidget* row = nullptr;
    ASSERT_TRUE(runUntil([&] {
        progressShown = progressShown || visibleChild<QProgressBar>(firm, "firm-models-publish-progress");
        for (QWidget* w :
             firm->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^firm-model-row-"))))
            if (w->isVisible()) row = w;
        return row && publish->isEnabled();
    })) << labelText(firm, "firm-models-error").toStdString();
    EXPECT_TRUE(progressShown);
    EXPECT_TRUE(labelText(firm, "firm-models-error").isEmpty());
    const std::string sampleId = row->objectName().mid(int(qstrlen("firm-model-row-"))).toStdString();
    const std::optional<QByteArray> stored = signIn.server().modelStore().fileOf(sampleId);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(sha256Of(*stored), sha256Of(bytesOf(exported)));
    qv::test::saveScreenshot(*firm, QStringLiteral("2-published.png"));

    // Another user's model with a note of theirs waiting on the server.
    const OtherModel other = makeOtherModel(temp.filePath(QStringLiteral("mert")));
    signIn.server().modelStore().put(other.id, "mert_blok_C4.3dm", other.file, 40, "mert", 1738562700);
    QTest::mouseClick(visibleChild<QToolButton>(firm, "firm-models-refresh"), Qt::LeftButton);
    QAbstractButton* download = nullptr;
    ASSERT_TRUE(runUntil([&] {
        download = firm->findChild<QAbstractButton*>(QStringLiteral("firm-model-download-") +
                                                     QString::fromStdString(other.id));
        return download && download->isVisible() && download->isEnabled();
    }));
    qv::test::saveScreenshot(*firm, QStringLiteral("3-list.png"));
    QTest::mouseClick(download, Qt::LeftButton);
    // The dialog closes and the downloaded model opens in place of the sample.
    const QRegularExpression opened(QStringLiteral("^mert_blok_C4\\.3dm · \\d+ (nesne|objects)"));
    ASSERT_TRUE(runUntil([&] {
        return !shownDialog("firm-models-dialog") && opened.match(statusLine(window)).hasMatch();
    })) << statusLine(window).toStdString();
    EXPECT_TRUE(QDir(qv::defaultDownloadFolder()).entryList(QDir::Files).isEmpty());
    qv::test::saveScreenshot(window, QStringLiteral("4-opened.png"));

    // Its notes are shared: once its first sync is through, the other user writes a note, and the
    // notes panel's sync brings it, marked new.
    ASSERT_TRUE(runUntil([&] { return signIn.server().requestCount("/v1/notes/sync") >= 1; }));
    QTest::qWait(500);
    const std::int64_t now = QDateTime::currentSecsSinceEpoch();
    const nlohmann::ordered_json event{
        {"user", "mert"}, {"name", "Mert"}, {"time", now}, {"what", "created"}, {"detail", ""}};
    noteService.putNote(other.id,
                        nlohmann::ordered_json{{"id", "7d1e0c5b9a2f4e6d8c3b1a0f9e8d7c6b"},
                                               {"object", ""},
                                               {"at", nullptr},
                                               {"kind", "issue"},
                                               {"priority", 0},
                                               {"status", "open"},
                                               {"visibility", "firm"},
                                               {"assignee", ""},
                                               {"text", "Kaynak dikişini kontrol edin"},
                                               {"author", "mert"},
                                               {"author_name", "Mert"},
                                               {"created", now},
                                               {"updated", now},
                                               {"comments", nlohmann::ordered_json::array()},
                                               {"history", nlohmann::ordered_json::array({event})}});
    tap(shownChild<QWidget>(window, QStringLiteral("notes")));
    QDialog* panel = nullptr;
    ASSERT_TRUE(runUntil([&] {
        panel = shownDialog("notes-dialog");
        return panel && (labelText(panel, "notes-title") == QStringLiteral("Notlar (1)") ||
                         labelText(panel, "notes-title") == QStringLiteral("Notes (1)"));
    })) << (panel ? labelText(panel, "notes-title").toStdString() : std::string("no panel"));
    QTest::qWait(300);
    qv::test::saveScreenshot(*panel, QStringLiteral("5-new-note.png"));
    panel->reject();
    window.close();
}

}  // namespace

int main(int argc, char** argv) {
    return qv::test::runWithPrivateDataHome(argc, argv);
}
