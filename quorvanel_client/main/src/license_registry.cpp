/*
 * Collects third-party license notices into one process-wide registry, guarded by a mutex so it
 * can be filled and read from any thread. Each notice text is read from the application's
 * compiled-in resources. Each of the two registration functions adds its fixed group of packages
 * at most once, however often it is called. Readers get a copy of the entries, in the order they
 * were added.
 */
#include "main/license_registry.h"

#include <QFile>
#include <QMutexLocker>
#include <mutex>

namespace qv {

namespace {

// A notice compiled in as a resource; its trailing line break is not part of it.
QString notice(const char* name) {
    QFile file(QStringLiteral(":/qv/licenses/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly)) return QString();
    // Every trailing line break is stripped, so "text\n\n" becomes "text". If the resource cannot
    // be opened, the caller still registers the package, with an empty notice.
    QString text = QString::fromUtf8(file.readAll());
    while (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    return text;
}

}  // namespace

LicenseRegistry& LicenseRegistry::instance() {
    // A function-local static is built on the first call, and C++ makes that first construction
    // thread-safe.
    static LicenseRegistry registry;
    return registry;
}

void LicenseRegistry::add(QString package, QString notice) {
    QMutexLocker lock(&mutex_);
    // No check for duplicates: the registry keeps every added entry, in call order.
    entries_.push_back({std::move(package), std::move(notice)});
}

std::vector<LicenseEntry> LicenseRegistry::entries() const {
    QMutexLocker lock(&mutex_);
    // The copy is made while the lock is held, so callers can walk the result without the mutex.
    return entries_;
}

void registerToolkitLicenses() {
    static std::once_flag once;
    // Each function has its own flag, so the two groups register independently. Whichever function
    // runs first puts its packages first in the registry.
    std::call_once(once, [] {
        LicenseRegistry& registry = LicenseRegistry::instance();
        registry.add(QStringLiteral("Qt 6"), notice("qt.txt"));
        registry.add(QStringLiteral("QCoro"), notice("qcoro.txt"));
        registry.add(QStringLiteral("nlohmann-json"), notice("nlohmann_json.txt"));
        registry.add(QStringLiteral("libsodium"), notice("libsodium.txt"));
    });
}

void registerNativeLicenses() {
    static std::once_flag once;
    std::call_once(once, [] {
        LicenseRegistry& registry = LicenseRegistry::instance();
        registry.add(QStringLiteral("Filament"), notice("filament.txt"));
        registry.add(QStringLiteral("openNURBS"), notice("opennurbs.txt"));
        registry.add(QStringLiteral("Open CASCADE Technology"), notice("opencascade.txt"));
    });
}

}  // namespace qv
