/*
 * Builds the about box and the licence page as coroutines. Each creates a dialog that deletes
 * itself when closed, opens it without blocking, and completes only when that dialog is destroyed,
 * so a caller that awaits the task resumes after the user closes it. The about box shows the
 * backend line only when the controller reports one, and shows the update button only when the
 * window's update host has an updater. Both buttons start detached tasks that hold the box through
 * a QPointer, because the box can be closed and deleted while they run. The licence page is a
 * child of the box, so closing the box takes the page with it.
 */
#include "main/about_box.h"

#include <icons/font_icon.h>
#include <l10n/tr.h>
#include <viewport/quorvanel_viewport_controller.h>

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtDebug>

#include "destroyed_awaiter.h"
#include "detached_task.h"
#include "main/app_theme.h"
#include "main/license_registry.h"
#include "main/quorvanel_app.h"
#include "main/update_host.h"

namespace qv {

namespace {

constexpr int kContentWidth = 420;
// How long the snack bar keeps the up-to-date message.
constexpr std::chrono::seconds kUpToDateShown{4};

// Word-wrapped label in the theme's bodySmall font. The palette colour changes only when the style
// has a valid colour; a default QColor leaves the inherited text colour in place.
QLabel* smallLabel(const QString& text, const QString& name) {
    const TextStyle& small = quorVanelTheme().text.bodySmall;
    auto* label = new QLabel(text);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setFont(small.font(label->font()));
    if (small.color.isValid()) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, small.color);
        label->setPalette(palette);
    }
    return label;
}

// The update button's work: a found update closes the box (the update host shows its offer), no
// update puts "Uygulama güncel." in the snack bar. A failed check would end the program if it left
// this task, so it is logged here; the box stays open and shows nothing.
QCoro::Task<> checkForUpdate(QPointer<QDialog> box, QPointer<UpdateHost> host, ShowMessage showMessage) {
    // The host is held weakly; it may have been destroyed between the click and this task
    // starting.
    if (!host) co_return;
    try {
        const std::optional<UpdateInfo> found = co_await host->checkNow(true);
        // The box deletes itself on close, so the user may have closed it while the check ran;
        // there is then nothing to accept.
        if (!box) co_return;
        if (found) {
            // Accepting closes and deletes the box, and that resumes the awaiting showAbout task.
            box->accept();
        } else if (showMessage) {
            showMessage(qv::tr("Uygulama güncel."), kUpToDateShown);
        }
    } catch (const std::exception& error) {
        qWarning("update check failed: %s", error.what());
    } catch (...) {
        qWarning("update check failed");
    }
}

}  // namespace

// Completes when the box is destroyed, whether by the close button, by an update being found, or
// by its parent going away.
QCoro::Task<> showAbout(QWidget* context, QuorVanelViewportController* controller, ShowMessage showMessage) {
    // Registers the native libraries' notices before the licence page can list them.
    registerNativeLicenses();
    // With no controller, or an empty backend name, the backend line below is left out.
    const QString backend = controller ? controller->backend() : QString();

    // Held weakly because WA_DeleteOnClose deletes the dialog as soon as it closes.
    QPointer<QDialog> box = new QDialog(context);
    box->setObjectName(QStringLiteral("about-dialog"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("Quenmoor"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("about-icon"));
    icon->setPixmap(
        fontIcon(QStringLiteral("directions_boat"), quorVanelTheme().colors.primary, 32).pixmap(32, 32));
    auto* name = new QLabel(QStringLiteral("Quenmoor"));
    name->setFont(quorVanelTheme().text.titleMedium.font(name->font()));
    titleRow->addWidget(icon);
    titleRow->addWidget(name, 1);
    layout->addLayout(titleRow);

    auto* content = new QWidget;
    // The fixed width makes the word-wrapped description wrap at this width, so it sets the
    // dialog's width rather than stretching it.
    content->setFixedWidth(kContentWidth);
    auto* lines = new QVBoxLayout(content);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(8);
    auto* version = new QLabel(qv::tr(QStringLiteral("Sürüm ") + QLatin1String(kAppVersion)));
    version->setObjectName(QStringLiteral("about-version"));
    lines->addWidget(version);
    lines->addWidget(
        smallLabel(qv::tr("Gemi modelleri için görüntüleyici: ölçüm, kesit, çakışma analizi. Rhino 3DM "
                          "ve Cadmatic eBrowser (EBMX) dosyalarını içe aktarır; modeller .quenmoor "
                          "dosyası olarak paylaşılır."),
                   QStringLiteral("about-description")));
    if (!backend.isEmpty())
        lines->addWidget(
            smallLabel(qv::tr(QStringLiteral("Görüntü motoru: Filament (") + backend + QLatin1Char(')')),
                       QStringLiteral("about-backend")));
    layout->addWidget(content);

    auto* actions = new QHBoxLayout;
    actions->addStretch();
    // The host may be absent; the button exists only when a host has an updater to ask.
    UpdateHost* host = UpdateHost::maybeOf(context);
    if (host && host->hasUpdater()) {
        auto* check = new QPushButton(qv::tr("Güncellemeleri denetle"));
        check->setObjectName(QStringLiteral("about-check-update"));
        // Using the box as the connection context drops the connection when the box is destroyed.
        // The host is captured through a QPointer so the task can notice that it has gone.
        QObject::connect(check, &QPushButton::clicked, box,
                         [box, updateHost = QPointer<UpdateHost>(host), showMessage] {
                             // Runs detached so the check outlives this click. checkForUpdate
                             // catches its own exceptions.
                             detail::runDetached(checkForUpdate(box, updateHost, showMessage));
                         });
        actions->addWidget(check);
    }
    auto* licenses = new QPushButton(qv::tr("Lisanslar"));
    licenses->setObjectName(QStringLiteral("about-licenses"));
    // The page gets the box as its parent, so it is deleted along with the box.
    QObject::connect(licenses, &QPushButton::clicked, box,
                     [box] { detail::runDetached(showLicensePage(box)); });
    actions->addWidget(licenses);
    auto* close = new QPushButton(qv::tr("Kapat"));
    close->setObjectName(QStringLiteral("about-close"));
    QObject::connect(close, &QPushButton::clicked, box, &QDialog::reject);
    actions->addWidget(close);
    layout->addLayout(actions);

    // open() returns at once and shows the box window-modal. The task then waits for the destroyed
    // signal that follows any close.
    box->open();
    co_await detail::DestroyedAwaiter(box);
}

// Completes when the page is destroyed: by its close button, by being closed, or by the deletion
// of its parent.
QCoro::Task<> showLicensePage(QWidget* parent) {
    QPointer<QDialog> page = new QDialog(parent);
    page->setObjectName(QStringLiteral("license-page"));
    page->setAttribute(Qt::WA_DeleteOnClose);
    page->setWindowTitle(qv::tr("Lisanslar"));
    page->resize(680, 560);
    auto* layout = new QVBoxLayout(page);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("license-list"));
    // A resizable widget follows the scroll area's width, which lets the notices word-wrap instead
    // of scrolling sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget;
    auto* entries = new QVBoxLayout(list);
    entries->setSpacing(6);
    // Adds one bold name and one notice per registered entry, in the registry's order.
    for (const LicenseEntry& entry : LicenseRegistry::instance().entries()) {
        auto* name = new QLabel(entry.package);
        name->setObjectName(QStringLiteral("license-name"));
        QFont bold = name->font();
        bold.setWeight(QFont::Bold);
        name->setFont(bold);
        auto* notice = new QLabel(qv::tr(entry.notice));
        notice->setObjectName(QStringLiteral("license-notice"));
        notice->setTextFormat(Qt::PlainText);  // line breaks kept, nothing read as markup
        notice->setWordWrap(true);
        notice->setTextInteractionFlags(Qt::TextSelectableByMouse);
        notice->setContentsMargins(0, 0, 0, 14);
        entries->addWidget(name);
        entries->addWidget(notice);
    }
    // Keeps the entries at the top when they are shorter than the view.
    entries->addStretch();
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);

    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* close = new QPushButton(qv::tr("Kapat"));
    close->setObjectName(QStringLiteral("license-close"));
    QObject::connect(close, &QPushButton::clicked, page, &QDialog::reject);
    row->addWidget(close);
    layout->addLayout(row);

    page->open();
    co_await detail::DestroyedAwaiter(page);
}

}  // namespace qv
