#pragma once

#include <company_server/remote_model.h>
#include <model_import/model_library.h>

#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QFrame;

namespace qv {

class ElidedButton;

class SessionController;

// What the viewer gives the company models dialog.
struct FirmModelsInputs {
    // The folder to download into (created by the dialog, readable by the user only).
    std::function<QCoro::Task<QString>()> downloadFolder;
    // The local library's entries.
    std::function<QCoro::Task<std::vector<LibraryEntry>>()> installedModels;
    // Opens a downloaded model file (the viewer installs it and opens it).
    std::function<QCoro::Task<>(QString file)> openDownloaded;
    // Opens an installed model by its folder.
    std::function<QCoro::Task<>(QString folder)> openInstalled;
    // Publishes the model open in the viewer, reporting (bytes sent, bytes in all); empty when no
    // model is open (the dialog then offers no publishing).
    std::function<QCoro::Task<>(TransferProgress progress)> publish;
    // The open model's file name.
    std::optional<QString> activeName;
};

// A size as the dialog writes it: below 1 GiB in MB ("5.0 MB" below 10 MiB, "50 MB" above), from
// 1 GiB on in GB with two decimals ("2.00 GB"); the decimal mark is a point.
QString megabytes(std::int64_t bytes);
// A time as "dd.MM.yyyy HH:mm" in local time.
QString firmModelDate(const QDateTime& time);
// The name of a model's download file: "<id>.quenmoor" when the id is 1 to 100 characters of
// letters, digits, ".", "_" and "-" and not "." or "..", otherwise the hex SHA-256 of the id with
// ".quenmoor". Never a path: the file always lies directly in the download folder.
QString downloadFileName(const QString& modelId);
// The per-user download folder: "quorvanel-indirilen" under the user's cache location (never the
// shared temporary folder, where another user could plant or swap partial files).
QString defaultDownloadFolder();

// The company model store's screen ("firm-models-dialog"): the company's models with size, object
// count, date and publisher, the space used against the quota, opening the installed copy or
// downloading (first time) or updating it, deleting (administrators and the publisher), and
// publishing the open model. Modal; a click outside does nothing, and while a download or publish
// runs it cannot be closed at all. Every store failure shows in its error line; the list stays.
// UI thread.
class FirmModelsDialog : public QDialog {
    Q_OBJECT
public:
    FirmModelsDialog(SessionController& controller, FirmModelsInputs inputs, QWidget* parent = nullptr);
    ~FirmModelsDialog() override;

    const std::optional<std::vector<RemoteModel>>& models() const { return models_; }
    const std::map<QString, LibraryEntry>& installed() const { return installed_; }
    std::int64_t used() const { return used_; }
    std::int64_t quota() const { return quota_; }
    const std::optional<QString>& errorText() const { return error_; }
    // None when idle, the empty text while publishing, a model's id while it downloads.
    const std::optional<QString>& busy() const { return busy_; }
    const std::optional<double>& progress() const { return progress_; }

    QCoro::Task<> refresh();
    QCoro::Task<> download(RemoteModel model);
    QCoro::Task<> publish();
    QCoro::Task<> deleteModel(RemoteModel model);

    void reject() override;

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Runs a store operation; a company-server, import or file failure becomes the error text and
    // false, anything else is passed on.
    template <typename Work>
    QCoro::Task<bool> guard(Work work);
    void onProgress(std::int64_t done, std::int64_t total);
    void rebuild();
    QWidget* makeRow(const RemoteModel& model);
    bool mayDelete(const RemoteModel& model) const;
    bool shown() const;

    QPointer<SessionController> controller_;
    FirmModelsInputs inputs_;
    std::optional<std::vector<RemoteModel>> models_;
    std::map<QString, LibraryEntry> installed_;
    std::int64_t used_ = 0;
    std::int64_t quota_ = 0;
    std::optional<QString> error_;
    std::optional<QString> busy_;
    std::optional<double> progress_;

    QLabel* title_;
    QToolButton* refreshButton_;
    QLabel* errorLine_;
    QProgressBar* loading_;
    QLabel* empty_;
    QScrollArea* list_;
    QWidget* rows_;
    QVBoxLayout* rowsLayout_;
    QLabel* usage_;
    QFrame* divider_;
    QLabel* publishing_;
    QProgressBar* publishBar_;
    ElidedButton* publishButton_;
    QPushButton* close_;
};

// Shows the company models dialog over `context`'s window, modal, when a session controller is
// above `context` (SessionScope); otherwise does nothing. Completes when the dialog closes.
QCoro::Task<> showFirmModels(QWidget* context, FirmModelsInputs inputs);

}  // namespace qv
