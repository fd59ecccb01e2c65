#pragma once

// What the in-process program tests do in the clash test dialog, as a person would: find a layer by
// its name in one side's search field and tick its row.

#include <QDialog>
#include <QLineEdit>
#include <QListView>
#include <QString>
#include <QTest>

namespace qv::test {

// Item data role of a layer row's key in the test dialog's lists.
inline constexpr int kClashDialogRowKeyRole = Qt::UserRole + 1;

// Ticks the layer `path` ("Group::Layer") on `side` ("a" or "b"); false when it is not listed.
inline bool pickClashTestLayer(QDialog& dialog, const QString& side, const QString& path) {
    const QString prefix = QStringLiteral("clash-test-") + side;
    auto* search = dialog.findChild<QLineEdit*>(prefix + QStringLiteral("-search"));
    auto* list = dialog.findChild<QListView*>(prefix + QStringLiteral("-list"));
    if (!search || !list) return false;
    search->clear();
    // Typed up to its first letter outside ASCII (the test's key events know only ASCII).
    const QString name = path.section(QStringLiteral("::"), -1);
    qsizetype ascii = 0;
    while (ascii < name.size() && name[ascii].unicode() < 128) ++ascii;
    QTest::keyClicks(search, name.left(ascii));
    const QString key = prefix + QStringLiteral("-") + path;
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        const QModelIndex at = list->model()->index(row, 0);
        if (at.data(kClashDialogRowKeyRole).toString() != key) continue;
        list->scrollTo(at);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(at).center());
        search->clear();
        return true;
    }
    return false;
}

}  // namespace qv::test
