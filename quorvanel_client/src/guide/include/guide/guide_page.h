#pragma once

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace qv {

class AppLocale;

// The guide: a full-window help page with the nine topics, a search field that narrows them, and
// the language button. From the top: a bar with the close button ("guide-close"), the title
// ("guide-title") and the language button; the search field ("guide-search"); the topic list
// ("guide-list") of collapsible tiles whose titles are "guide-topic-" + id, or "guide-empty" when
// nothing matches. The content column is at most 820 pixels wide and centred.
//
// Without a query only the first topic starts open; with one every listed topic does. A tile's
// open state is kept in the page under "guide-<id>-<true|false>" (true while browsing), so browsing
// and searching remember theirs apart. The page follows AppLocale::changed() at once and keeps the
// query. Closing it (the close button, or QWidget::close) closes the page. UI thread.
class GuidePage : public QWidget {
    Q_OBJECT
public:
    // `locale` defaults to AppLocale::instance() and must outlive the page.
    explicit GuidePage(AppLocale* locale = nullptr, QWidget* parent = nullptr);

    // Shows a page and completes when it is closed (the navigator's page route).
    using ShowPage = std::function<QCoro::Task<>(std::unique_ptr<QWidget>)>;

    // Marks the guide as seen, shows a new guide page through `showPage` and completes when it is
    // closed.
    static QCoro::Task<> open(ShowPage showPage, AppLocale* locale = nullptr);

    // Whether the tile of topic `id` is open for the current query; false when it is not listed.
    bool isExpanded(const QString& id) const;

private:
    void retranslate();
    void rebuildList();
    QString storageKey(const QString& id) const;

    AppLocale* locale_;
    QToolButton* close_;
    QLabel* title_;
    QLineEdit* search_;
    QScrollArea* list_;
    QWidget* column_;
    QVBoxLayout* tiles_;
    QLabel* empty_;
    // The page's storage of tile states: "guide-<id>-<true|false>" → open.
    QHash<QString, bool> expanded_;
};

}  // namespace qv
