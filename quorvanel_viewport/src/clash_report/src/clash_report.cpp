#include <clash_report/clash_report.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <worker/worker_task.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>

#include "report_reader.h"

namespace qv {

// ---- ClashReport -------------------------------------------------------------------------------

struct ClashReport::Data {
    QString modelId;
    std::vector<ClashRule> rules;
    std::shared_ptr<const std::vector<Clash>> clashes;
    ClashSummary summary;
};

ClashReport::ClashReport(std::shared_ptr<const Data> data) : data_(std::move(data)) {}

ClashReport ClashReport::parse(std::string_view text) {
    detail::ReadReport read = detail::readReport(text, detail::ReportKind::package);
    auto data = std::make_shared<Data>();
    data->modelId = std::move(read.modelId);
    data->rules = std::move(read.rules);
    data->clashes = std::make_shared<const std::vector<Clash>>(std::move(read.clashes));
    data->summary = read.summary;
    return ClashReport(std::move(data));
}

QCoro::Task<ClashReport> ClashReport::parseInWorker(QByteArray text) {
    auto parsing = workerTask([text = std::move(text)] {
        return parse(std::string_view(text.constData(), std::size_t(text.size())));
    });
    co_return co_await std::move(parsing);
}

QCoro::Task<std::optional<ClashReport>> ClashReport::loadIfPresent(QString folder, QString fileName) {
    const QString path = folder + QLatin1Char('/') + fileName;
    // Missing is the one case that yields none; it is decided here so that no worker starts for it.
    if (!QFileInfo::exists(path)) co_return std::nullopt;
    // Reading a large report takes long enough to be felt: it is done on the worker too.
    auto loading = workerTask([path] {
        const QByteArray text = readClashReportFile(path);
        return parse(std::string_view(text.constData(), std::size_t(text.size())));
    });
    ClashReport report = co_await std::move(loading);
    co_return std::optional<ClashReport>(std::move(report));
}

const QString& ClashReport::modelId() const {
    return data_->modelId;
}
const std::vector<ClashRule>& ClashReport::rules() const {
    return data_->rules;
}
const std::vector<Clash>& ClashReport::clashes() const {
    return *data_->clashes;
}
const ClashSummary& ClashReport::summary() const {
    return data_->summary;
}
ClashHandle ClashReport::clash(std::size_t index) const {
    return ClashHandle(data_->clashes, index);
}

bool operator==(const ClashReport& a, const ClashReport& b) {
    return a.modelId() == b.modelId() && a.rules() == b.rules() && a.clashes() == b.clashes() &&
           a.summary() == b.summary();
}

// ---- CrossClashReport --------------------------------------------------------------------------

struct CrossClashReport::Data {
    QString firstModel;
    QString secondModel;
    double clearanceMm = 0.0;
    QStringList firstLayers;
    QStringList secondLayers;
    std::shared_ptr<const std::vector<Clash>> clashes;
    ClashSummary summary;
};

CrossClashReport::CrossClashReport(std::shared_ptr<const Data> data) : data_(std::move(data)) {}

CrossClashReport CrossClashReport::parse(std::string_view text) {
    detail::ReadReport read = detail::readReport(text, detail::ReportKind::crossModels);
    auto data = std::make_shared<Data>();
    data->firstModel = std::move(read.firstModel);
    data->secondModel = std::move(read.secondModel);
    data->clearanceMm = read.clearanceMm;
    data->firstLayers = std::move(read.firstLayers);
    data->secondLayers = std::move(read.secondLayers);
    data->clashes = std::make_shared<const std::vector<Clash>>(std::move(read.clashes));
    data->summary = read.summary;
    return CrossClashReport(std::move(data));
}

QCoro::Task<CrossClashReport> CrossClashReport::parseInWorker(QByteArray text) {
    auto parsing = workerTask([text = std::move(text)] {
        return parse(std::string_view(text.constData(), std::size_t(text.size())));
    });
    co_return co_await std::move(parsing);
}

const QString& CrossClashReport::firstModel() const {
    return data_->firstModel;
}
const QString& CrossClashReport::secondModel() const {
    return data_->secondModel;
}
double CrossClashReport::clearanceMm() const {
    return data_->clearanceMm;
}
const QStringList& CrossClashReport::firstLayers() const {
    return data_->firstLayers;
}
const QStringList& CrossClashReport::secondLayers() const {
    return data_->secondLayers;
}
const std::vector<Clash>& CrossClashReport::clashes() const {
    return *data_->clashes;
}
const ClashSummary& CrossClashReport::summary() const {
    return data_->summary;
}
ClashHandle CrossClashReport::clash(std::size_t index) const {
    return ClashHandle(data_->clashes, index);
}

bool operator==(const CrossClashReport& a, const CrossClashReport& b) {
    return a.firstModel() == b.firstModel() && a.secondModel() == b.secondModel() &&
           a.clearanceMm() == b.clearanceMm() && a.firstLayers() == b.firstLayers() &&
           a.secondLayers() == b.secondLayers() && a.clashes() == b.clashes() && a.summary() == b.summary();
}

// ---- Reading the file --------------------------------------------------------------------------

QByteArray readClashReportFile(const QString& path) {
    // Opened without waiting and checked before anything is read: opening a named pipe for reading
    // would wait for a writer for ever, and with it the worker and the program's end.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw ClashReportError(qt_error_string(errno));  // the text QFile would give
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        throw ClashReportError(path + QStringLiteral(": normal bir dosya değil"));
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw ClashReportError(file.errorString());
    }
    const qint64 size = file.size();
    const auto refuseTooLarge = [](qint64 bytes) {
        const qint64 megabytes = (bytes + (1 << 20) - 1) >> 20;
        throw ClashFormatError(QStringLiteral("Çakışma raporu çok büyük (%1 MB)").arg(megabytes));
    };
    if (size > kMaxClashReportBytes) refuseTooLarge(size);
    // One buffer of the file's size and one byte more, so that the end of the file is seen without
    // growing it: the text is the larger half of a report's memory. A file that grows while it is
    // read is read on, up to the limit.
    QByteArray text(size + 1, Qt::Uninitialized);
    qint64 done = 0;
    while (true) {
        if (done == text.size()) {
            if (done > kMaxClashReportBytes) refuseTooLarge(done);
            text.resize(text.size() + (1 << 16));
        }
        const qint64 n = file.read(text.data() + done, text.size() - done);
        if (n < 0) throw ClashReportError(file.errorString());
        if (n == 0) break;
        done += n;
    }
    if (done > kMaxClashReportBytes) refuseTooLarge(done);
    text.resize(done);
    return text;
}

}  // namespace qv
