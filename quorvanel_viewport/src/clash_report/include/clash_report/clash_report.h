#pragma once

#include <clash_report/clash.h>
#include <clash_report/clash_report_error.h>
#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace qv {

// One clash of a parsed report, kept alive together with the report's clash list. Two handles are
// equal exactly when they name the same clash of the same parsed report (copies of a report share
// their list), so two clashes with equal fields, or the same clash read twice, stay apart. The viewer
// selects and deselects clashes by handle.
class ClashHandle {
public:
    const Clash& operator*() const { return (*clashes_)[index_]; }
    const Clash* operator->() const { return &(*clashes_)[index_]; }
    // Position in the report's clash list.
    std::size_t index() const { return index_; }

    friend bool operator==(const ClashHandle& a, const ClashHandle& b) {
        return a.clashes_ == b.clashes_ && a.index_ == b.index_;
    }

private:
    friend class ClashReport;
    friend class CrossClashReport;
    ClashHandle(std::shared_ptr<const std::vector<Clash>> clashes, std::size_t index)
        : clashes_(std::move(clashes)), index_(index) {}

    std::shared_ptr<const std::vector<Clash>> clashes_;
    std::size_t index_ = 0;
};

// The clash report of one package ("clashes.json", "clash-test.json" and the runner's one-model
// output). Immutable; copies share their data. Any thread once built.
class ClashReport {
public:
    // Parses the report text (UTF-8 JSON). Pure: safe on a worker thread. Throws ClashFormatError:
    // the JSON reader's own message for text that is not JSON; "clashes.json bir nesne değil";
    // "Desteklenmeyen çakışma raporu biçimi: " + the "format" value ("null" when missing);
    // "clashes.json: bilinmeyen çakışma türü: " + kind; "clashes.json: " + point key + " üç değer
    // içermeli"; "clashes.json: çakışma var olmayan bir kurala işaret ediyor"; otherwise "clashes.json
    // beklenen yapıda değil: " + the key path and what was expected there
    // ("clashes[12].distance_mm: sayı bekleniyordu"). The checks run in a fixed order, whatever the
    // order of the keys in the text, and the first failing one gives the message. The text is read as
    // it streams by, without a document and without recursion: memory stays near the size of the
    // values, and deep nesting costs a few bytes a level.
    static ClashReport parse(std::string_view text);

    // Reads folder + "/" + fileName and parses it on a worker thread. None when no file exists there
    // (then no worker is started). Throws ClashReportError when the file cannot be read and
    // ClashFormatError as parse() does, or "Çakışma raporu çok büyük (N MB)" for a file over 1 GiB,
    // which is refused before it is read. Await on the UI thread.
    static QCoro::Task<std::optional<ClashReport>> loadIfPresent(
        QString folder, QString fileName = QStringLiteral("clashes.json"));

    // parse() on a worker thread, completing on the calling thread's event loop.
    static QCoro::Task<ClashReport> parseInWorker(QByteArray text);

    // The analysed package's model id ("model_id").
    const QString& modelId() const;
    // The rules in file order.
    const std::vector<ClashRule>& rules() const;
    // The clashes in file order (the clash program's order).
    const std::vector<Clash>& clashes() const;
    const ClashSummary& summary() const;
    // The handle of clashes()[index]; index must be below clashes().size().
    ClashHandle clash(std::size_t index) const;

    // Equal contents (not identity; see ClashHandle).
    friend bool operator==(const ClashReport& a, const ClashReport& b);

private:
    struct Data;
    explicit ClashReport(std::shared_ptr<const Data> data);
    std::shared_ptr<const Data> data_;
};

// The report of a test between two models ("cross-clashes-<id>.json" and the runner's output for a
// model-against-model test). Immutable; copies share their data. Any thread once built.
class CrossClashReport {
public:
    // Parses the report text. Pure. Throws ClashFormatError as ClashReport::parse does, with
    // "çakışma raporu bir nesne değil" for a top level that is not an object and "çakışma raporu
    // beklenen yapıda değil: " + description for other structure faults; the clash messages still
    // name "clashes.json". No rule check is made.
    static CrossClashReport parse(std::string_view text);

    // parse() on a worker thread, completing on the calling thread's event loop.
    static QCoro::Task<CrossClashReport> parseInWorker(QByteArray text);

    // Model ids of the first and the second package ("first_model", "second_model").
    const QString& firstModel() const;
    const QString& secondModel() const;
    // The clearance the test asked for.
    double clearanceMm() const;
    // The layer paths that limited each side; empty when that side was not limited.
    const QStringList& firstLayers() const;
    const QStringList& secondLayers() const;
    const std::vector<Clash>& clashes() const;
    const ClashSummary& summary() const;
    ClashHandle clash(std::size_t index) const;

    friend bool operator==(const CrossClashReport& a, const CrossClashReport& b);

private:
    struct Data;
    explicit CrossClashReport(std::shared_ptr<const Data> data);
    std::shared_ptr<const Data> data_;
};

// Reads a clash report file whole. Throws ClashFormatError "Çakışma raporu çok büyük (N MB)" for a
// file over kMaxClashReportBytes, before reading it, and ClashReportError with the file system's
// message when it cannot be read. Any thread.
QByteArray readClashReportFile(const QString& path);

// 1 GiB: the largest report file the readers accept.
inline constexpr qint64 kMaxClashReportBytes = qint64(1) << 30;

}  // namespace qv
