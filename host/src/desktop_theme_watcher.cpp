/*
 * Keeps the desktop theme facts current from the settings portal on the session bus and reports
 * when PrefersDark on them flips. The constructor subscribes to SettingChanged and starts one
 * asynchronous Read of the appearance color-scheme. Both answers go through Apply, which changes
 * one field of a copy of facts_; ReloadGtkFacts also ends in Update. Update stores the facts and
 * calls on_change_ only when the preference differs from before.
 */
#include "desktop_theme_watcher.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>

namespace quorvanel_host {
namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kGnomeInterface = QStringLiteral("org.gnome.desktop.interface");
const QString kColorScheme = QStringLiteral("color-scheme");

// The portal's Read answers a variant inside a variant; SettingChanged sends one variant.
QVariant Unwrapped(QVariant value) {
    // Strips at most four QDBusVariant layers, so Read's two layers and SettingChanged's one both
    // end as the plain value.
    for (int depth = 0; depth < 4 && value.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
        value = value.value<QDBusVariant>().variant();
    return value;
}

}  // namespace

DesktopThemeWatcher::DesktopThemeWatcher(DesktopThemeFacts facts, QObject* parent)
    : QObject(parent), facts_(std::move(facts)) {
    // Only a session bus that exists: asking for one where none runs would make libdbus launch a
    // daemon of its own for this process.
    const QByteArray runtime_dir = qgetenv("XDG_RUNTIME_DIR");
    // A bus counts as present when DBUS_SESSION_BUS_ADDRESS is set or XDG_RUNTIME_DIR holds a
    // "bus" entry; otherwise the start facts stay for good.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") &&
        (runtime_dir.isEmpty() ||
         !QFileInfo::exists(QString::fromLocal8Bit(runtime_dir) + QStringLiteral("/bus"))))
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    // The slot takes the whole message: the value arrives as a variant of any type.
    bus.connect(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("SettingChanged"), this,
                SLOT(OnSettingChanged(QDBusMessage)));
    QDBusMessage read = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface,
                                                       QStringLiteral("Read"));
    read << kAppearance << kColorScheme;
    // A desktop without a portal answers with an error (or not at all): the start never waits for it.
    auto* call = new QDBusPendingCallWatcher(bus.asyncCall(read, 5000), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, &DesktopThemeWatcher::OnColorSchemeRead);
}

void DesktopThemeWatcher::ReloadGtkFacts(DesktopThemeFacts facts) {
    // Carries over the portal's color-scheme, so a GTK reload cannot undo a portal answer.
    facts.portal_color_scheme = facts_.portal_color_scheme;
    Update(facts);
}

void DesktopThemeWatcher::OnColorSchemeRead(QDBusPendingCallWatcher* call) {
    // Deletion is deferred because the watcher is still emitting finished. An error reply, or one
    // without arguments, leaves the facts unchanged.
    call->deleteLater();
    const QDBusMessage reply = call->reply();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
    Apply(kAppearance, kColorScheme, reply.arguments().front());
}

void DesktopThemeWatcher::OnSettingChanged(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    // SettingChanged carries namespace, key and value, and a message of any other shape is
    // ignored.
    if (arguments.size() != 3) return;
    Apply(arguments[0].toString(), arguments[1].toString(), arguments[2]);
}

void DesktopThemeWatcher::Apply(const QString& name_space, const QString& key, const QVariant& wrapped) {
    const QVariant value = Unwrapped(wrapped);
    DesktopThemeFacts facts = facts_;
    if (name_space == kAppearance && key == kColorScheme) {
        bool ok = false;
        const uint scheme = value.toUInt(&ok);
        // A non-numeric value or one above 2 is stored as -1: 3 gives -1, and 1 gives 1.
        facts.portal_color_scheme = ok && scheme <= 2 ? int(scheme) : -1;
    } else if (name_space == kGnomeInterface && key == kColorScheme &&
               value.metaType() == QMetaType::fromType<QString>()) {
        facts.color_scheme = value.toString().toStdString();
    } else if (name_space == kGnomeInterface && key == QStringLiteral("gtk-theme") &&
               value.metaType() == QMetaType::fromType<QString>()) {
        facts.gtk_theme_name = value.toString().toStdString();
    } else {
        // Other settings, and GNOME values that are not strings, trigger no Update.
        return;
    }
    Update(facts);
}

void DesktopThemeWatcher::Update(const DesktopThemeFacts& facts) {
    const bool was_dark = PrefersDark(facts_);
    facts_ = facts;
    const bool dark = PrefersDark(facts_);
    if (dark != was_dark && on_change_) on_change_(dark);
}

}  // namespace quorvanel_host
