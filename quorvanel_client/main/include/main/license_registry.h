#pragma once

#include <QMutex>
#include <QString>
#include <vector>

namespace qv {

// One licence notice: the component's name and its notice text, whose line breaks are kept.
struct LicenseEntry {
    QString package;
    QString notice;
};

// The process-wide list of licence notices of the components the app ships, shown by the licence
// page in the order they were added. Qt has no such registry, so the app keeps its own. Any thread.
class LicenseRegistry {
public:
    static LicenseRegistry& instance();

    void add(QString package, QString notice);
    std::vector<LicenseEntry> entries() const;

private:
    mutable QMutex mutex_;
    std::vector<LicenseEntry> entries_;
};

// Adds the notices of the libraries the toolkit side of the app is built on (Qt 6, QCoro,
// nlohmann-json, libsodium). Once per process; the app entry calls it at start-up.
void registerToolkitLicenses();

// Adds the notices of the native components the toolkit cannot know about: Filament, openNURBS and
// Open CASCADE Technology, in this order. Once per process, however often it is called.
void registerNativeLicenses();

}  // namespace qv
