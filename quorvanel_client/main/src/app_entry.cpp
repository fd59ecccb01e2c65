// The app's entry point, called by the engine once its plug-ins are registered: loads the settings
// from the application-support folder, registers the licence notices of the shipped libraries, puts
// the app's theme on the application and hands the root widget over.
#include <embedding/app_entry.h>
#include <l10n/app_locale.h>

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <cstdio>

#include "main/app_support_folder.h"
#include "main/app_theme.h"
#include "main/license_registry.h"
#include "main/accessible_names.h"
#include "main/quorvanel_app.h"

EMBEDDING_APP_ENTRY(context) {
    try {
        const QString settingsFile =
            QDir(qv::appSupportDirectory()).filePath(QStringLiteral("settings.json"));
        qv::AppLocale::instance().load(settingsFile, QLocale::system().name());
    } catch (const std::exception& error) {
        // Without a support folder the app still runs: Turkish, no guide, nothing saved.
        std::fprintf(stderr, "quenmoor app: settings not loaded: %s\n", error.what());
    }
    qv::registerToolkitLicenses();
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        qv::applyQuorVanelTheme(*application);
        qv::installAccessibleNames(*application);
    }
    context->SetRootWidget(qv::makeQuorVanelApp(*context, qv::initialPathOf(context->arguments())));
}
