#pragma once

// A page stack for viewer tests: shows each page as its own window and completes when it is closed.

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "../src/destroyed_awaiter.h"
#include "main/page_stack.h"

namespace qv::testing {

class RecordingNavigator : public ViewerNavigator {
public:
    QCoro::Task<> showPage(std::unique_ptr<QWidget> page) override {
        QWidget* shown = page.release();
        shown->setAttribute(Qt::WA_DeleteOnClose);
        pages.push_back(shown);
        shown->resize(900, 600);
        shown->show();
        co_await detail::DestroyedAwaiter(shown);
    }
    std::vector<QPointer<QWidget>> pages;
};

}  // namespace qv::testing
