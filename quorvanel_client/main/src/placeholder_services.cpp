/*
 * Asks for a model folder with a directories-only file dialog and returns the pick as a folder
 * choice with add left false; the request is unused. A missing parent, a cancelled or empty pick,
 * or a dialog deleted during the wait each give nullopt.
 */
#include "main/placeholder_services.h"

#include <l10n/tr.h>
#include <qcoro/qcorosignal.h>

#include <QFileDialog>

namespace qv {

QCoro::Task<std::optional<OpenChoice>> PlaceholderOpenModelDialog::show(OpenDialogRequest request) {
    if (!parent_) co_return std::nullopt;
    QPointer<QFileDialog> dialog = new QFileDialog(parent_, qv::tr("Model klasörünü aç"));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->open();
    auto finished = qCoro(dialog.data(), &QDialog::finished);
    const int result = co_await finished;
    if (!dialog) co_return std::nullopt;
    const QStringList chosen = dialog->selectedFiles();
    dialog->deleteLater();
    if (result != QDialog::Accepted || chosen.isEmpty()) co_return std::nullopt;
    OpenChoice choice;
    choice.kind = OpenChoice::Kind::folder;
    choice.path = chosen.front();
    choice.add = false;
    (void)request;
    co_return choice;
}

}  // namespace qv
