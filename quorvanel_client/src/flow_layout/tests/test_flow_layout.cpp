// The wrapping row layout on real buttons and labels: one row when there is room, more rows (and more
// height) when there is not, nothing past the right edge, a label too wide for a row wrapped inside it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>

#include "flow_layout/flow_layout.h"

namespace qv {
namespace {

TEST(FlowLayout, WrapsItsItemsIntoRowsThatFitTheWidth) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* host = new QWidget;
    auto* flow = new FlowLayout(host, 8);
    QList<QPushButton*> buttons;
    for (const char* text : {"Bilgi", "Uygunsuzluk", "Soru", "İş", "Information", "Nonconformity"}) {
        auto* button = new QPushButton(QString::fromUtf8(text));
        flow->addWidget(button);
        buttons << button;
    }
    column->addWidget(host);
    column->addStretch(1);
    window.show();
    const int oneRow = flow->sizeHint().width();
    int widest = 0;
    for (QPushButton* button : buttons) widest = std::max(widest, button->sizeHint().width());
    const struct {
        int width;
        bool wraps;
    } cases[] = {{oneRow + 40, false}, {oneRow / 2 + 20, true}, {widest + 30, true}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.width);
        window.resize(each.width, 400);
        QApplication::processEvents();
        int rows = 0;
        int lastTop = -1;
        for (QPushButton* button : buttons) {
            // Every button whole: at its hint width and inside the row.
            EXPECT_EQ(button->width(), button->sizeHint().width()) << button->text().toStdString();
            EXPECT_LE(button->geometry().right(), host->width() - 1) << button->text().toStdString();
            if (button->y() != lastTop) {
                ++rows;
                lastTop = button->y();
            }
        }
        EXPECT_EQ(rows > 1, each.wraps);
        // The rows take their own height; the next widget is not overlapped.
        EXPECT_GE(host->height(), buttons.last()->geometry().bottom() + 1);
    }
}

// A one-line label wider than the whole row gets the row's width and wraps its words there, taking
// the lines it needs; the next item starts below it, `rowSpacing` apart.
TEST(FlowLayout, ALabelWiderThanTheRowWrapsItsTextInsideIt) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* host = new QWidget;
    auto* flow = new FlowLayout(host, 14, 2);
    auto* longRow = new OneLineLabel(
        QStringLiteral("The line and the surface are too close to parallel for their angle to be measured"));
    longRow->setWordWrap(true);
    auto* next = new OneLineLabel(QStringLiteral("Distance 700.0 mm"));
    next->setWordWrap(true);
    flow->addWidget(longRow);
    flow->addWidget(next);
    column->addWidget(host);
    column->addStretch(1);
    window.show();
    const int oneLine = longRow->sizeHint().height();
    window.resize(longRow->sizeHint().width() / 2, 400);
    QApplication::processEvents();
    EXPECT_LE(longRow->geometry().right(), host->width() - 1);
    EXPECT_GE(longRow->height(), 2 * oneLine);
    EXPECT_GE(longRow->height(), longRow->heightForWidth(longRow->width()));
    EXPECT_EQ(next->y(), longRow->geometry().bottom() + 1 + 2);
    EXPECT_EQ(next->width(), next->sizeHint().width());
    EXPECT_GE(host->height(), next->geometry().bottom() + 1);
}

}  // namespace
}  // namespace qv

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
