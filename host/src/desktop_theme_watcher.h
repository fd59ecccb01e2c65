#pragma once

// Follows the desktop's light or dark preference while the program runs. Qt sends no theme change
// without a platform theme plug-in, so the watcher listens to the XDG settings portal on the session
// bus itself: org.freedesktop.portal.Settings's SettingChanged for org.freedesktop.appearance
// color-scheme and for GNOME's org.gnome.desktop.interface color-scheme and gtk-theme; the portal's
// current appearance color-scheme is asked once at start, without waiting for the answer. Without a
// session bus or a portal, the GTK settings read at start decide. Thread: UI thread.

#include <QDBusMessage>
#include <QObject>
#include <functional>

#include "system_theme.h"

class QDBusPendingCallWatcher;

namespace quorvanel_host {

class DesktopThemeWatcher : public QObject {
    Q_OBJECT

public:
    // Starts from the facts read at start (ReadDesktopThemeFacts) and the session bus of the process.
    explicit DesktopThemeWatcher(DesktopThemeFacts facts, QObject* parent = nullptr);

    bool prefers_dark() const { return PrefersDark(facts_); }

    // Called with the new preference each time a change of the desktop's settings flips it.
    void SetChangeCallback(std::function<void(bool dark)> callback) { on_change_ = std::move(callback); }

    // Replaces the facts read from GTK and GNOME (after the desktop said its theme changed); what the
    // portal said is kept.
    void ReloadGtkFacts(DesktopThemeFacts facts);

private slots:
    void OnSettingChanged(const QDBusMessage& message);
    void OnColorSchemeRead(QDBusPendingCallWatcher* call);

private:
    void Apply(const QString& name_space, const QString& key, const QVariant& value);
    void Update(const DesktopThemeFacts& facts);

    DesktopThemeFacts facts_;
    std::function<void(bool)> on_change_;
};

}  // namespace quorvanel_host
